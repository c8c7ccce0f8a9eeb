// The learner-facing texts that name a system component. Each names the
// component that serves on Linux and keeps the rest of its sentence; they
// live together here so that a build for another system swaps them at once.
#pragma once

namespace quillpad::platform_texts {

// The installed voices could not be read.
inline constexpr const char* kVoicesUnreadable = "无法读取系统语音";

}  // namespace quillpad::platform_texts
