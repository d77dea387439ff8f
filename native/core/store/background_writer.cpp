/*
 * Passes text from submitting threads to one writer thread through a single slot, pending_. submit
 * fills the slot, run empties it, and drain waits until the slot is empty and the write has ended.
 * They share mutex_ and changed_.
 */
#include "store/background_writer.h"

#include <exception>
#include <utility>

namespace vorlent::store {

BackgroundWriter::BackgroundWriter(Write write)
    : write_(std::move(write)), thread_([this] { run(); }) {}

BackgroundWriter::~BackgroundWriter() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void BackgroundWriter::submit(std::string text) {
  {
    std::lock_guard lock(mutex_);
    pending_ = std::move(text);
  }
  changed_.notify_all();
}

Status BackgroundWriter::drain() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !pending_ && !writing_; });
  return last_;
}

void BackgroundWriter::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return pending_.has_value() || stopping_; });
    if (!pending_) return;  // stopping with nothing left to write
    std::string text = std::move(*pending_);
    pending_.reset();
    writing_ = true;
    // The lock is off during the write so submit can refill the slot meanwhile; writing_ keeps
    // drain waiting until the result is in last_.
    lock.unlock();
    Status status = okStatus();
    try {
      status = write_(text);
    } catch (const std::exception& error) {
      status = Status::failure(error.what());
    }
    lock.lock();
    writing_ = false;
    last_ = std::move(status);
    changed_.notify_all();
  }
}

}  // namespace vorlent::store
