#pragma once

// A PQ-named function with default visibility, as the client library has many: the driver
// library's version script must keep it out of the exported symbols.
extern "C" __attribute__((visibility("default"))) const char* PQmockBanner();
