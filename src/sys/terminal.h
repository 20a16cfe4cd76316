#pragma once

#include <QString>
#include <cstdio>

namespace halcyra {

// One line of a terminal that a long run rewrites in place (its progress). On a stream that is
// no terminal (a file, a pipe, CI's log) it writes nothing.
// True when the stream is a terminal that takes the escape sequence which erases a line (on
// Windows a console, switched to take it).
bool IsLineTerminal(std::FILE* stream);

// Lets a window program write to the console it was started from, for the output streams that
// go nowhere else (Windows starts a window program without one); nothing elsewhere.
void UseParentConsole();

class TerminalLine {
 public:
  explicit TerminalLine(std::FILE* stream);
  // Replaces the line's text.
  void Show(const QString& text);
  // Empties the line, so that other output starts on a clean one.
  void Clear();

 private:
  std::FILE* stream_;
  bool terminal_;
  bool shown_ = false;
};

}  // namespace halcyra
