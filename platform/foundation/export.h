#pragma once
// The SDK's shared library exports only what applications use: its parts are compiled
// with hidden symbols, and the classes, functions and constants of the installed
// interface carry CORVELLA_EXPORT.
#define CORVELLA_EXPORT __attribute__((visibility("default")))
