#pragma once

#include "bridge/event_sink.h"

namespace vorlent::bridge {

// The core emits to the hub from the start; the shell that opens later becomes its target.
// Events emitted before a target exists are dropped: the page reads the full state on start.
class EventHub : public EventSink {
 public:
  void setTarget(EventSink* target) { target_ = target; }
  void emit(std::string_view event, const nlohmann::ordered_json& payload) override {
    if (target_ != nullptr) target_->emit(event, payload);
  }

 private:
  EventSink* target_ = nullptr;
};

}  // namespace vorlent::bridge
