// The synthetic game needs no glue, so this only has the layout checks compiled for the target.
#include "layout_check.h"
