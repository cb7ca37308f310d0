/*
 * Stacks three streams: TFileStream over a platform::File keeps its own copy of the position,
 * TS_BufferStream puts an 8192-byte buffer in front of any inner stream, and TLFNFileStream owns a
 * TFileStream and buffers it. The buffer is idle, reading or writing. When reading, pos_ and end_
 * are the cursor and the end of the valid bytes; when writing, pos_ counts the pending bytes.
 * Seeks and changes of direction flush or drop the buffer first. Write errors surface only through
 * TLFNFileStream::Close; the destructor flushes and ignores failures.
 */
#include "unzip/buffer_stream.h"

#include <algorithm>
#include <cstring>

#include "platform/exceptions.h"
#include "unzip/stream_message.h"

namespace {

std::string Quoted(const std::string& name, platform::FileError error) {
  // Gives "\"name\". " followed by the reason text.
  return "\"" + name + "\". " + platform::FileErrorText(error);
}

}  // namespace

// Saves the position, seeks to the end for the size, then seeks back.
int64_t TStream::Size() {
  const int64_t pos = Seek(0, 1);
  const int64_t size = Seek(0, 2);
  Seek(pos, 0);
  return size;
}

// ---------------------------------------------------------------- TFileStream

TFileStream::TFileStream(const std::string& name, platform::OpenMode mode, platform::FileError* error_out)
    : name_(name) {
  platform::FileError error = platform::FileError::kNone;
  file_ = platform::File::Open(name, mode, &error);
  // Stored before any throw, so a caller that catches the exception still sees the reason.
  if (error_out != nullptr) *error_out = error;
  if (!file_.IsOpen()) {
    if (mode == platform::OpenMode::kCreate || mode == platform::OpenMode::kCreateNew)
      throw platform::EFCreateError("Cannot create file " + Quoted(name, error));
    throw platform::EFOpenError("Cannot open file " + Quoted(name, error));
  }
}

int32_t TFileStream::Read(void* buffer, int32_t count) {
  if (count <= 0) return 0;
  const int64_t n = file_.Read(buffer, static_cast<size_t>(count));
  // An unknown position stays unknown (-1), and a failed read makes it unknown; otherwise it moves
  // by the count read, e.g. from 19900 to 20000 after a short read of 100 bytes.
  position_ = n < 0 || position_ < 0 ? -1 : position_ + n;
  return n < 0 ? 0 : static_cast<int32_t>(n);
}

int32_t TFileStream::Write(const void* buffer, int32_t count) {
  if (count <= 0) return 0;
  platform::FileError error = platform::FileError::kNone;
  const int64_t n = file_.Write(buffer, static_cast<size_t>(count), &error);
  position_ = n < 0 || position_ < 0 ? -1 : position_ + n;
  // A short write with no reported error is taken to be a full disk.
  if (n != count) write_error_ = error == platform::FileError::kNone ? platform::FileError::kDiskFull : error;
  return n < 0 ? 0 : static_cast<int32_t>(n);
}

int64_t TFileStream::Seek(int64_t offset, int origin) {
  // Where the stream stands is asked before most seeks: known, it costs no call.
  if (offset == 0 && origin == 1 && position_ >= 0) return position_;
  const int64_t result = file_.Seek(offset, static_cast<platform::SeekOrigin>(origin));
  position_ = result >= 0 ? result : -1;
  return result;
}

// ---------------------------------------------------------------- TS_BufferStream

TS_BufferStream::TS_BufferStream(TStream* inner) : inner_(inner), buffer_(new uint8_t[kDefaultBufferSize]) {}

TS_BufferStream::~TS_BufferStream() = default;

int32_t TS_BufferStream::FillBuffer() {
  const int32_t n = inner_->Read(buffer_.get(), buffer_size_);
  pos_ = 0;
  // Zero or a failed read leaves an empty, idle buffer.
  end_ = n > 0 ? n : 0;
  state_ = end_ > 0 ? State::kReading : State::kIdle;
  return end_;
}

bool TS_BufferStream::FlushBuffer() {
  bool ok = true;
  // In any other state the buffered bytes are only dropped.
  if (state_ == State::kWriting && pos_ > 0) ok = inner_->Write(buffer_.get(), pos_) == pos_;
  pos_ = end_ = 0;
  state_ = State::kIdle;
  return ok;
}

// Performance-critical: the archive is read through here.
int32_t TS_BufferStream::Read(void* buffer, int32_t count) {
  // Pending bytes go out first, so the read sees them.
  if (state_ == State::kWriting) FlushBuffer();
  auto* out = static_cast<uint8_t*>(buffer);
  int32_t done = 0;
  while (done < count) {
    if (pos_ >= end_) {
      // A large read bypasses the buffer: the same bytes, one call fewer.
      if (count - done >= buffer_size_) {
        const int32_t n = inner_->Read(out + done, count - done);
        pos_ = end_ = 0;
        state_ = State::kIdle;
        if (n <= 0) break;
        done += n;
        continue;
      }
      // An empty fill means the end of the stream.
      if (FillBuffer() == 0) break;
    }
    const int32_t n = std::min(count - done, end_ - pos_);
    std::memcpy(out + done, buffer_.get() + pos_, static_cast<size_t>(n));
    pos_ += n;
    done += n;
  }
  return done;
}

int32_t TS_BufferStream::Write(const void* buffer, int32_t count) {
  if (state_ == State::kReading) {
    // Not used by the program (a stream either reads or writes); keep the
    // logical position right all the same.
    inner_->Seek(pos_ - end_, 1);
    pos_ = end_ = 0;
    state_ = State::kIdle;
  }
  const auto* in = static_cast<const uint8_t*>(buffer);
  int32_t done = 0;
  while (done < count) {
    // A large write with nothing buffered bypasses the buffer: the same
    // bytes, one call (a decoded piece of 16000 bytes) instead of two.
    if (pos_ == 0 && count - done >= buffer_size_) {
      const int32_t n = inner_->Write(in + done, count - done);
      state_ = State::kIdle;
      return done + std::max(0, n);
    }
    const int32_t n = std::min(count - done, buffer_size_ - pos_);
    std::memcpy(buffer_.get() + pos_, in + done, static_cast<size_t>(n));
    pos_ += n;
    done += n;
    state_ = State::kWriting;
    // On a failed flush the whole buffer is taken off the count, so only bytes before it are
    // reported.
    if (pos_ == buffer_size_ && !FlushBuffer()) return std::max(0, done - buffer_size_);
  }
  // An empty buffer goes back to idle, so a later Read does not try to flush it.
  if (pos_ == 0) state_ = State::kIdle;
  return done;
}

int64_t TS_BufferStream::Seek(int64_t offset, int origin) {
  // Reading subtracts the unread bytes and writing adds the pending ones; e.g. one byte read with
  // the inner stream at 8192, pos_ 1 and end_ 8192 gives 1.
  int64_t logical = inner_->Seek(0, 1);
  if (state_ == State::kReading) logical += pos_ - end_;
  else if (state_ == State::kWriting) logical += pos_;
  int64_t target;
  switch (origin) {
    case 0:
      target = offset;
      break;
    case 1:
      target = logical + offset;
      break;
    case 2: {
      // The end is at least the logical position, so bytes still pending count; with 20000 bytes,
      // an offset of -4 or 4 gives 19996.
      const int64_t end = std::max(inner_->Size(), logical);
      target = end - (offset < 0 ? -offset : offset);
      break;
    }
    default: {
      std::string text = StreamMessage("S_Stream", kSInvalidSeekOrigin);
      const size_t at = text.find("%d");
      if (at != std::string::npos) text.replace(at, 2, std::to_string(origin));
      throw platform::Exception(text);
    }
  }
  // No move: the buffer stays and the inner stream is not touched.
  if (target == logical) return logical;
  // A target inside the bytes read ahead (a local header's name and extra
  // field, skipped on the way to the entry's data): no call, no new read.
  if (state_ == State::kReading && target >= logical - pos_ && target <= logical + (end_ - pos_)) {
    pos_ = static_cast<int32_t>(target - (logical - pos_));
    return target;
  }
  // Pending bytes must reach the inner stream before it moves.
  if (state_ == State::kWriting && !FlushBuffer()) throw platform::EStreamError(StreamMessage("S_Stream", kSSeekError));
  const int64_t result = inner_->Seek(target, 0);
  pos_ = end_ = 0;
  state_ = State::kIdle;
  return result;
}

void TS_BufferStream::PutBack(uint8_t b) {
  // The byte goes into the buffer itself, over the byte just read.
  if (pos_ == 0) throw platform::EStreamError(StreamMessage("S_Stream", kSPutbackOverflow));
  buffer_[--pos_] = b;
}

// ---------------------------------------------------------------- TLFNFileStream

TLFNFileStream::TLFNFileStream(const std::string& name, platform::OpenMode mode, platform::FileError* error)
    : TS_BufferStream(nullptr), file_(new TFileStream(name, mode, error)) {
  // The base is built before file_ exists, so the inner pointer can only be set here.
  inner_ = file_.get();
}

TLFNFileStream::~TLFNFileStream() {
  if (!closed_) {
    // Failures are ignored here; Close is the call that reports them.
    FlushBuffer();
    file_->File().Close();
  }
}

void TLFNFileStream::Close() {
  if (closed_) return;
  closed_ = true;
  const bool flushed = FlushBuffer();
  const bool had_error = file_->LastWriteError() != platform::FileError::kNone;
  // The file is closed even after a failed flush, so the handle is released before the throw.
  const bool close_ok = file_->File().Close();
  if (!flushed || had_error || !close_ok) {
    const platform::FileError error =
        had_error ? file_->LastWriteError() : platform::FileError::kOther;
    throw platform::EWriteError("Cannot write to file " + Quoted(file_->FileName(), error));
  }
}
