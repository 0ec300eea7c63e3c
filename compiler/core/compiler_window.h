#pragma once
// The compiler's Qt windows (TForm2 and TReport_Form): a thin front over the
// driver. Returns the program's exit code.
int RunWindowed(int argc, char** argv);
