// Finding, removing and installing the resident copy's hooks: until the hooks exist,
// start-up installs nothing here and prepares nothing.
#include "startup/install.h"

void install_or_remove() {}

void prepare_resident() {}
