// Finding, removing and installing the resident copy's hooks.
#pragma once

void install_or_remove();
void install_choose_place();
void prepare_resident();
void install_go_resident();
// Puts back the vectors this copy took, where nothing has hooked them since.
void remove_own_hooks();
