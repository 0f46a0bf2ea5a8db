// Registration, until the callables of this folder exist.
#include "compress/compress.h"

void register_compress() {}
