/*
 * Clamps progress positions into 0..max, with a negative max counting as 0, and hands message
 * pumping to the current UI backend.
 */
#include "engine/install_view.h"

#include <algorithm>

#include "platform/ui.h"

namespace engine {

void HeadlessInstallView::SetProgressPosition(int position) { position_ = std::clamp(position, 0, std::max(max_, 0)); }

void HeadlessInstallView::ProcessMessages() { platform::CurrentUi().ProcessMessages(); }

}  // namespace engine
