// The lobby commands speak through the door's one screen dialogue.
#pragma once
#include "session/dialogue.h"

namespace lobby {

using session::At;
using session::BoldCyan;
using session::BoldGreen;
using session::BoldRed;
using session::BoldYellow;
using session::Cyan;
using session::Green;
using session::Red;
using session::Yellow;
using session::Clear;
using session::ClearLine;
using session::Colour;
using session::Out;
using session::OutLine;
using session::Pause;
using session::RefusalPause;
using session::WaitForKey;

}  // namespace lobby
