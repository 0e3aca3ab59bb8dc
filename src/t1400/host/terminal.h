// The host terminal that mirrors the laptop's screen.
#pragma once

namespace t1400 {

struct terminal_view {
};

}  // namespace t1400
