/*
 * Small builders that turn a parent, an anchor, an offset and a size into ready UI nodes, so the
 * scenes need not wire components by hand. Box makes the placed node on which images, labels,
 * buttons and switches are built, while Canvas and FullScreen stretch instead. The widgets take
 * their pictures from one shared texture set, which must be filled before they are built. Nodes
 * belong to the engine's tree; callers get plain pointers to them.
 */
#include "content/scenes/UiKit.h"

namespace kit {

// One set for the whole program, created on first use and returned by reference so that start-up
// code can fill it in. Widgets copy the ids when they are built, so a later change does not reach
// existing ones.
KitTextures& Tex() {
  static KitTextures t;
  return t;
}

eng::Node* Canvas(eng::Engine& e, const std::string& name, int sortOrder, eng::Node* parent) {
  eng::Node* n = e.CreateNode(name, parent);
  auto* c = n->Add<eng::UiCanvas>();
  c->sortOrder = sortOrder;
  n->Add<eng::UiRect>()->Stretch();
  return n;
}

eng::Node* Box(eng::Engine& e, const std::string& name, eng::Node* parent, eng::Vec2 anchor,
               eng::Vec2 offset, eng::Vec2 size) {
  eng::Node* n = e.CreateNode(name, parent);
  n->Add<eng::UiRect>()->Place(anchor, offset, size);
  return n;
}

eng::Node* FullScreen(eng::Engine& e, const std::string& name, eng::Node* parent) {
  eng::Node* n = e.CreateNode(name, parent);
  n->Add<eng::UiRect>()->Stretch();
  return n;
}

eng::UiImage* Image(eng::Engine& e, const std::string& name, eng::Node* parent, eng::Vec2 anchor,
                    eng::Vec2 offset, eng::Vec2 size, eng::TextureId tex, eng::Color color) {
  eng::Node* n = Box(e, name, parent, anchor, offset, size);
  auto* img = n->Add<eng::UiImage>();
  img->texture = tex;
  img->color = color;
  // Pictures let taps through by default, so an icon never blocks the button it decorates. Modal
  // turns this back on for its panel.
  img->raycastTarget = false;
  return img;
}

eng::UiText* Label(eng::Engine& e, const std::string& name, eng::Node* parent, eng::Vec2 anchor,
                   eng::Vec2 offset, eng::Vec2 size, const std::string& text, float fontSize,
                   eng::Color color, float outline) {
  eng::Node* n = Box(e, name, parent, anchor, offset, size);
  auto* t = n->Add<eng::UiText>();
  t->text = text;
  t->fontSize = fontSize;
  t->color = color;
  t->outline = outline;
  // Alignment is left at the component's default; callers that need another set hAlign on the
  // returned text.
  return t;
}

eng::UiButton* Button(eng::Engine& e, const std::string& name, eng::Node* parent, eng::Vec2 anchor,
                      eng::Vec2 offset, eng::Vec2 size, eng::TextureId face,
                      const std::string& caption, eng::TextureId icon) {
  eng::Node* n = Box(e, name, parent, anchor, offset, size);
  auto* img = n->Add<eng::UiImage>();
  img->texture = face;
  auto* b = n->Add<eng::UiButton>();
  // All inner measures follow from the button's size. For a 560x190 button with icon and caption,
  // the icon is 104.5 wide and centred at -280 + 104.5 = -175.5, and the caption moves right by
  // 57.
  float iconSize = size.y * 0.55f;
  float textShift = 0;
  // A texture id of 0 means no icon. With no caption the icon is centred and nothing is shifted.
  if (icon) {
    float x = caption.empty() ? 0 : -size.x * 0.5f + size.y * 0.55f;
    Image(e, "Icon", n, {0.5f, 0.5f}, {x, size.y * 0.04f}, {iconSize, iconSize}, icon);
    textShift = caption.empty() ? 0 : size.y * 0.3f;
  }
  // Taking off twice the shift plus 20 keeps the text box 10 inside the right edge: at 560 wide
  // with a shift of 57 it is 426 wide and ends at 270 of 280.
  if (!caption.empty())
    Label(e, "Caption", n, {0.5f, 0.5f}, {textShift, size.y * 0.05f},
          {size.x - 2 * textShift - 20, size.y * 0.7f}, caption, size.y * 0.36f, palette::kText, 5);
  return b;
}

eng::UiButton* IconButton(eng::Engine& e, const std::string& name, eng::Node* parent,
                          eng::Vec2 anchor, eng::Vec2 offset, float size, eng::TextureId icon) {
  eng::Node* n = Box(e, name, parent, anchor, offset, {size, size});
  auto* img = n->Add<eng::UiImage>();
  img->texture = Tex().round;
  auto* b = n->Add<eng::UiButton>();
  // The icon covers 56% of the round face, so a 130 button gets one of 72.8.
  Image(e, "Icon", n, {0.5f, 0.5f}, {0, 0}, {size * 0.56f, size * 0.56f}, icon);
  return b;
}

eng::UiToggle* Switch(eng::Engine& e, const std::string& name, eng::Node* parent, eng::Vec2 anchor,
                      eng::Vec2 offset) {
  eng::Node* n = Box(e, name, parent, anchor, offset, {220, 110});
  auto* hit = n->Add<eng::UiImage>();
  hit->color = {1, 1, 1, 0};  // the switch's touch area
  auto* t = n->Add<eng::UiToggle>();
  // A track with a round knob: right and green when on, left and grey when off.
  t->onGraphic = Image(e, "On", n, {0.5f, 0.5f}, {0, 0}, {220, 110}, Tex().toggleOn)->node();
  // Each state has its own knob as a child of its track, so showing one track and hiding the other
  // also moves the knob. At 55 from the centre, a 92-wide knob ends at 101, which is 9 inside the
  // track's edge.
  Image(e, "Knob", t->onGraphic, {0.5f, 0.5f}, {55, 4}, {92, 92}, Tex().knob);
  t->offGraphic = Image(e, "Off", n, {0.5f, 0.5f}, {0, 0}, {220, 110}, Tex().toggleOff)->node();
  Image(e, "Knob", t->offGraphic, {0.5f, 0.5f}, {-55, 4}, {92, 92}, Tex().knob);
  // Sets the starting look to off without telling listeners, so building the switch does not count
  // as a user's change.
  t->SetIsOnWithoutNotify(false);
  return t;
}

// Returns the full-screen root, which is what callers switch on and off, and passes the panel out
// separately as the parent for content. The root comes back active, and panelOut may be null when
// the panel is not needed.
eng::Node* Modal(eng::Engine& e, const std::string& name, eng::Node* parent, eng::Vec2 panelSize,
                 eng::Node** panelOut) {
  eng::Node* root = FullScreen(e, name, parent);
  auto* dim = root->Add<eng::UiImage>();
  dim->color = palette::kDim;
  dim->raycastTarget = true;  // nothing behind a modal takes taps
  root->Add<eng::UiGroup>();
  auto* panel = Image(e, "Panel", root, {0.5f, 0.5f}, {0, 0}, panelSize, Tex().panel);
  panel->raycastTarget = true;
  if (panelOut) *panelOut = panel->node();
  return root;
}

}  // namespace kit
