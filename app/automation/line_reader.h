// LineReader: request lines from a file descriptor (the automation channel on stdin), with the
// same line cap as the socket. Each byte is looked at once, however the line arrives, so a long
// line costs time in proportion to its length; a line past the cap is not kept at all, only
// skipped up to its newline.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace app {

class LineReader {
 public:
  enum class Got {
    Line,     // *line holds it, without the newline (and a '\r' before it)
    TooLong,  // a line longer than the cap was skipped
    End,      // end of input, or a stop was asked for
  };

  // stopRequested is asked between short waits for input, so a stop signal that lands just
  // before a read is still seen within a fraction of a second.
  LineReader(int fd, std::size_t maxLineBytes, std::function<bool()> stopRequested = {});

  // A last line without a newline still counts as a line.
  Got Next(std::string& line);

 private:
  // Waits for more bytes and appends them; false at the end of input or on a stop.
  bool Fill();
  bool Stopping() const { return stopRequested_ && stopRequested_(); }

  int fd_;
  std::size_t maxLineBytes_;
  std::function<bool()> stopRequested_;
  std::string buffer_;
  std::size_t start_ = 0;    // where the next line begins in buffer_
  std::size_t scanned_ = 0;  // bytes from start_ on already known to hold no newline
  bool skipping_ = false;    // inside a line past the cap: dropped up to its newline
  bool eof_ = false;
};

}  // namespace app
