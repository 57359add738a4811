// A precompiled header is built as part of a target, and a target needs a source file.
