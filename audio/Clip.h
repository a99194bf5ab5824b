#pragma once
// Sound clips as the game's classes hold them.
#include "platform/audio/Clip.h"

using ClipRef = eng::ClipPtr;
