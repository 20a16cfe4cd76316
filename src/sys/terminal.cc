#include "sys/terminal.h"

namespace halcyra {

TerminalLine::TerminalLine(std::FILE* stream)
    : stream_(stream), terminal_(IsLineTerminal(stream)) {}

void TerminalLine::Show(const QString& text) {
  if (!terminal_) return;
  // Carriage return, the text, and the rest of the old line erased.
  std::fprintf(stream_, "\r%s\033[K", text.toLocal8Bit().constData());
  std::fflush(stream_);
  shown_ = true;
}

void TerminalLine::Clear() {
  if (!terminal_ || !shown_) return;
  std::fputs("\r\033[K", stream_);
  std::fflush(stream_);
  shown_ = false;
}

}  // namespace halcyra
