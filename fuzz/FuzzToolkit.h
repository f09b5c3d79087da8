// The toolkit in a fuzz program without a display: the parsers of the panel and the daemon build
// toolkit objects (texts, colours, fonts, attributes) and ask for the application object, but no
// window may open. The program gets an application object whose start leaves the display out, the
// theme's system colours (which need a display in this toolkit) are answered by the program, and
// any warning of the toolkit's libraries ends the program, so that a step that would need a
// display shows as a finding (FuzzToolkit.cpp, compiled into each program that calls this).
#pragma once

// Drops the display from the environment and starts the toolkit; false when it does not start.
bool StartToolkitWithoutDisplay();
