/*
 * Cuts a byte stream into lines through one buffer: Next searches it for a newline and calls Fill
 * for more bytes when there is none. start_ and scanned_ are offsets into buffer_, so they must be
 * reset whenever it is cut or cleared. Once eof_ is set, Fill reads no more, and Next hands out an
 * unfinished last line before End.
 */
#include "app/automation/line_reader.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace app {

namespace {
constexpr int kWaitMs = 250;
constexpr std::size_t kChunk = 64 * 1024;
}  // namespace

LineReader::LineReader(int fd, std::size_t maxLineBytes, std::function<bool()> stopRequested)
    : fd_(fd), maxLineBytes_(maxLineBytes), stopRequested_(std::move(stopRequested)) {}

LineReader::Got LineReader::Next(std::string& line) {
  for (;;) {
    const char* from = buffer_.data() + start_ + scanned_;
    const std::size_t left = buffer_.size() - start_ - scanned_;
    if (const void* nl = left ? std::memchr(from, '\n', left) : nullptr) {
      const std::size_t end = std::size_t(static_cast<const char*>(nl) - buffer_.data());
      const std::size_t begin = start_;
      start_ = end + 1;
      scanned_ = 0;
      const bool skipped = std::exchange(skipping_, false);
      std::size_t length = end - begin;
      if (length > 0 && buffer_[end - 1] == '\r') --length;
      if (!skipped && length <= maxLineBytes_) line.assign(buffer_, begin, length);
      // Consumed bytes go once they are the larger part, so the copying stays linear.
      if (start_ > buffer_.size() / 2) {
        buffer_.erase(0, start_);
        start_ = 0;
      }
      if (skipped) continue;  // its TooLong was reported when the cap was passed
      return length > maxLineBytes_ ? Got::TooLong : Got::Line;
    }
    scanned_ += left;
    // The extra byte leaves room for a '\r': with a cap of 10, 11 bytes may still be a full line
    // and its '\r', but 12 cannot.
    if (!skipping_ && scanned_ > maxLineBytes_ + 1) {
      // Past the cap with no newline: drop what is held and the rest of the line as it comes.
      buffer_.clear();
      start_ = scanned_ = 0;
      skipping_ = true;
      return Got::TooLong;
    }
    if (skipping_) {
      buffer_.clear();
      start_ = scanned_ = 0;
    }
    if (!Fill()) break;
  }
  // A stop discards the unfinished line, and a skipped one was already reported.
  const bool rest = eof_ && !skipping_ && start_ < buffer_.size() && !Stopping();
  if (!rest) return Got::End;
  line.assign(buffer_, start_, std::string::npos);
  buffer_.clear();
  start_ = scanned_ = 0;
  return line.size() > maxLineBytes_ ? Got::TooLong : Got::Line;
}

bool LineReader::Fill() {
  char chunk[kChunk];
  for (;;) {
    if (eof_ || Stopping()) return false;
    pollfd ready{fd_, POLLIN, 0};
    const int polled = poll(&ready, 1, kWaitMs);
    // Both cases return to the loop's top, where the stop request is asked again.
    if (polled == 0 || (polled < 0 && errno == EINTR)) continue;
    const ssize_t got = read(fd_, chunk, sizeof chunk);
    if (got > 0) {
      buffer_.append(chunk, std::size_t(got));
      return true;
    }
    if (got < 0 && errno == EINTR) continue;
    // Reached on a zero read or any error but EINTR; both end the input for good.
    eof_ = true;
  }
}

}  // namespace app
