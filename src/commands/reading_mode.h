// The review command loop.
#pragma once

void reading_mode();
