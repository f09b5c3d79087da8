// A shared library that loads but has no LoadStrings: the string manager must leave its map empty.
extern "C" int NotLoadStrings() { return 42; }
