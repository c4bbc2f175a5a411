// The source the tests' shared precompiled headers are made with; it holds nothing else.
