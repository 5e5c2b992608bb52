#pragma once
// The SDK's shared library exports only what applications use: its parts are compiled
// with hidden symbols, and the classes, functions and constants of the installed
// interface carry CORVELLA_EXPORT.
#define CORVELLA_EXPORT __attribute__((visibility("default")))
// Inside an exported class: a member that is the library's own (a nested helper defined in
// a source file, a template whose lambdas would otherwise be exported with it).
#define CORVELLA_HIDDEN __attribute__((visibility("hidden")))
