// A stand-in for the compiler, used by the editor's build tests only. It
// reads the source it is given and writes the files the source asks for:
// lines "'TWE text" go to the report (.TWE), "'ASM text" to the assembler
// source (.ASM), "'HEX text" to the HEX file; "'NOREPORT" writes no report;
// "'HANG" writes its process number to "<source>.pid" and waits 30 s.
// Its arguments are recorded in the file "<source>.args", one a line.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

namespace {

std::string WithExtension(const std::string& path, const std::string& ext) {
  size_t slash = path.find_last_of('/');
  size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ext;
  return path.substr(0, dot) + ext;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string source = argv[1];
  std::ofstream args(source + ".args");
  for (int i = 1; i < argc; ++i) args << argv[i] << "\n";
  std::ofstream(source + ".runs", std::ios::app) << "run\n";

  std::ifstream in(source);
  if (!in) return 1;
  std::ofstream twe, asmFile, hex;
  bool report = true;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    auto emit = [&](std::ofstream& out, const std::string& ext, size_t skip) {
      if (!out.is_open()) out.open(WithExtension(source, ext), std::ios::binary);
      out << line.substr(skip) << "\r\n";
    };
    if (line.rfind("'TWE ", 0) == 0) emit(twe, ".TWE", 5);
    else if (line.rfind("'ASM ", 0) == 0) emit(asmFile, ".ASM", 5);
    else if (line.rfind("'HEX ", 0) == 0) emit(hex, ".HEX", 5);
    else if (line == "'NOREPORT") report = false;
    else if (line == "'SLOW") std::this_thread::sleep_for(std::chrono::milliseconds(400));
    else if (line == "'HANG") {
      std::ofstream(source + ".pid") << getpid() << "\n";
      std::this_thread::sleep_for(std::chrono::seconds(30));
    }
  }
  if (!report && twe.is_open()) {
    twe.close();
    std::remove(WithExtension(source, ".TWE").c_str());
  }
  return 0;
}
