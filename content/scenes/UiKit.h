#pragma once
// Small builders for the game's screens: canvases, panels, labels, buttons and switches in
// the game's look. Sizes are canvas units of the 1080 x 1920 reference canvas.
#include <functional>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/ui/Ui.h"

namespace kit {

// The game's palette.
namespace palette {
constexpr eng::Color kText{1, 1, 1, 1};
constexpr eng::Color kGold{1.0f, 0.80f, 0.25f, 1};
constexpr eng::Color kDim{0.03f, 0.02f, 0.06f, 0.72f};
constexpr eng::Color kGreenTop{0.46f, 0.85f, 0.30f, 1};
constexpr eng::Color kGreenBottom{0.20f, 0.60f, 0.16f, 1};
constexpr eng::Color kOrangeTop{1.0f, 0.66f, 0.22f, 1};
constexpr eng::Color kOrangeBottom{0.90f, 0.38f, 0.10f, 1};
constexpr eng::Color kBlueTop{0.36f, 0.66f, 1.0f, 1};
constexpr eng::Color kBlueBottom{0.16f, 0.38f, 0.85f, 1};
constexpr eng::Color kRed{0.93f, 0.22f, 0.24f, 1};
}  // namespace palette

// The textures the kit draws with (registered by the asset builder).
struct KitTextures {
  eng::TextureId panel = 0, buttonGreen = 0, buttonOrange = 0, buttonBlue = 0, round = 0;
  eng::TextureId ring = 0, banner = 0, glow = 0;
  eng::TextureId toggleOn = 0, toggleOff = 0, knob = 0;
};
KitTextures& Tex();

eng::Node* Canvas(eng::Engine& e, const std::string& name, int sortOrder,
                  eng::Node* parent = nullptr);
// A node with a rect placed at `anchor` of its parent, offset and sized in canvas units.
eng::Node* Box(eng::Engine& e, const std::string& name, eng::Node* parent, eng::Vec2 anchor,
               eng::Vec2 offset, eng::Vec2 size);
eng::Node* FullScreen(eng::Engine& e, const std::string& name, eng::Node* parent);
eng::UiImage* Image(eng::Engine& e, const std::string& name, eng::Node* parent, eng::Vec2 anchor,
                    eng::Vec2 offset, eng::Vec2 size, eng::TextureId tex,
                    eng::Color color = {1, 1, 1, 1});
eng::UiText* Label(eng::Engine& e, const std::string& name, eng::Node* parent, eng::Vec2 anchor,
                   eng::Vec2 offset, eng::Vec2 size, const std::string& text, float fontSize,
                   eng::Color color = palette::kText, float outline = 4);
// A glossy button with a caption and/or an icon.
eng::UiButton* Button(eng::Engine& e, const std::string& name, eng::Node* parent, eng::Vec2 anchor,
                      eng::Vec2 offset, eng::Vec2 size, eng::TextureId face,
                      const std::string& caption, eng::TextureId icon = 0);
// A round icon button.
eng::UiButton* IconButton(eng::Engine& e, const std::string& name, eng::Node* parent,
                          eng::Vec2 anchor, eng::Vec2 offset, float size, eng::TextureId icon);
eng::UiToggle* Switch(eng::Engine& e, const std::string& name, eng::Node* parent, eng::Vec2 anchor,
                      eng::Vec2 offset);
// A dimmed full-screen backdrop that swallows taps, with a centred panel on it.
eng::Node* Modal(eng::Engine& e, const std::string& name, eng::Node* parent, eng::Vec2 panelSize,
                 eng::Node** panelOut);

}  // namespace kit
