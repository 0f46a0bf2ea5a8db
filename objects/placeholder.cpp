// Registration, until the callables of this folder exist.
#include "objects/objects.h"

void register_objects() {}
