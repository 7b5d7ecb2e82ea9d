// The stand-ins' own log lines, with fmt to write them.
#pragma once

#include <fmt/core.h>
#include <quor/logging.h>
