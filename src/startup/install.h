// Finding, removing and installing the resident copy's hooks.
#pragma once

void install_or_remove();
void prepare_resident();
