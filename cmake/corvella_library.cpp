// The shared library is made of the SDK's static parts, linked whole; this unit only
// gives the target a source of its own.
