// Registration, until the callables of this folder exist.
#include "text/text.h"

void register_text() {}
