/*
 * Lays out the editor's toolbar: the tool buttons, the remaining word count, the draft button, a
 * check box and the location control. build creates every part once, and relayoutViewsWithType
 * then decides by type which are visible and where they stand. Clicks are gathered here and passed
 * to one delegate, which can tell the buttons apart by tag. The draft button follows the right
 * edge of the word count, so its place depends on that view's current width.
 */
#include "compose/NREditToolBarView.h"

#include "ComposeSupport.h"
#include "compose/NRLocationButton.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/ImagePickerSource.h"

using pf::gfx::Rect;

std::shared_ptr<NREditToolBarView> NREditToolBarView::initWithFrame(const Rect& frame, std::int32_t type) {
  auto view = std::make_shared<NREditToolBarView>(frame);
  view->build(type);
  return view;
}

NREditToolBarView::NREditToolBarView(const Rect& frame) : pf::ui::View(frame) {}
NREditToolBarView::~NREditToolBarView() = default;

std::shared_ptr<NREditToolBarView> NREditToolBarView::self() {
  // Needs a shared_ptr that already owns the view, so it cannot be used from the constructor;
  // initWithFrame calls build afterwards for that reason.
  return std::static_pointer_cast<NREditToolBarView>(shared_from_this());
}

std::shared_ptr<pf::ui::Button> NREditToolBarView::makeButton(long tag, const char* normal, const char* pressed) {
  auto button = pf::ui::Button::buttonWithType(pf::ui::ButtonType::Custom);
  // The normal picture sets the button's size, and the pressed one is drawn in the same frame.
  const auto size = compose::imageSize(normal);
  button->setFrame(Rect(0, 0, size.width, size.height));
  button->setBackgroundImage(compose::image(normal), pf::ui::kControlStateNormal);
  button->setBackgroundImage(compose::image(pressed), pf::ui::kControlStateHighlighted);
  button->setTag(tag);
  std::weak_ptr<NREditToolBarView> weak = self();
  // Held weakly because the button stores this handler; a strong pointer to itself would keep it
  // from being freed.
  std::weak_ptr<pf::ui::Button> weakButton = button;
  button->addTarget(
      weak,
      [weak, weakButton](pf::ui::Control&, const pf::ui::Event*) {
        auto s = weak.lock();
        auto b = weakButton.lock();
        if (s && b) s->buttonClicked(b);
      },
      pf::ui::kControlEventTouchUpInside);
  return button;
}

void NREditToolBarView::build(std::int32_t type) {
  setBackgroundColor(pf::gfx::Color::clear());
  sharpButton_ = makeButton(kToolTagSharp, "post_sharp.png", "post_sharp_pressed.png");
  addSubview(sharpButton_);
  atButton_ = makeButton(kToolTagAt, "post_at.png", "post_at_pressed.png");
  addSubview(atButton_);
  faceButton_ = makeButton(kToolTagFace, "post_joke.png", "post_joke_pressed.png");
  // Depends on atButton_ having been made already.
  faceButton_->setFrame(atButton_->frame());  // sized like the @ picture
  setJokeButtonType(0);
  addSubview(faceButton_);
  cameraButton_ = makeButton(kToolTagCamera, "post_camera.png", "post_camera_pressed.png");
  // Without a camera source the button keeps its place in the row but does not respond.
  cameraButton_->setEnabled(pf::ui::ImagePickerSource::isSourceTypeAvailable(pf::ui::ImagePickerSourceType::Camera));
  addSubview(cameraButton_);
  picButton_ = makeButton(kToolTagPicture, "post_pic.png", "post_pic_pressed.png");
  addSubview(picButton_);

  checkbox_ = NRCheckboxView::initWithFrame(Rect(kCheckboxX, 13, 126, 25), false);
  checkbox_->setCheckboxDelegate(std::static_pointer_cast<NRCheckboxDelegate>(self()));
  addSubview(checkbox_);

  background_ = std::make_shared<pf::ui::ImageView>(Rect(0, 0, bounds().size.width, bounds().size.height));
  background_->setImage(compose::stretchable("toolbar_bg.png", 9, 0));
  background_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth | pf::ui::kAutoresizingFlexibleHeight);
  // Inserted at index 0 so that it lies behind the controls added before it.
  insertSubviewAt(background_, 0);

  // The empty frame is temporary: the view widens itself to fit its label, and
  // relayoutViewsWithType gives it its position and height.
  editControlView_ = NREditControlView::initWithFrame(Rect(0, 0, 0, 0));
  editControlView_->clearButton()->setTag(kToolTagClear);
  editControlView_->setDelegate(std::static_pointer_cast<NREditControlDelegate>(self()));
  addSubview(editControlView_);

  draftButton_ = makeButton(kToolTagDraft, "post_draft.png", "post_draft_pressed.png");
  // For type 10 the button exists but is not in the view. It is still made because the layout code
  // reads its frame.
  if (type != 10) addSubview(draftButton_);

  locationControlView_ = NRLocationControlView::init();
  locationControlView_->locationButton()->setTag(kToolTagLocation);
  locationControlView_->nameButton()->setTag(kToolTagPlaceName);
  locationControlView_->setDelegate(std::static_pointer_cast<NRLocationControlViewDelegate>(self()));
  addSubview(locationControlView_);

  // Comes last because the layout touches every part created above.
  relayoutViewsWithType(type);
}

void NREditToolBarView::relayoutViewsWithType(std::int32_t type) {
  // Everything that depends on the type is hidden first, so each case only has to show its own
  // parts and nothing is left over from an earlier type.
  for (const auto& v : std::initializer_list<std::shared_ptr<pf::ui::View>>{
           sharpButton_, atButton_, faceButton_, cameraButton_, picButton_, checkbox_, locationControlView_})
    v->setHidden(true);
  editControlView_->setFrame(Rect(9, 0, editControlView_->frame().size.width, bounds().size.height));
  const auto d = draftButton_->frame().size;
  // Uses the word count's frame set just above, so the order of the two matters: a right edge at
  // 80 puts the draft button at 85.
  draftButton_->setFrame(Rect(editControlView_->frame().maxX() + 5, kButtonY, d.width, d.height));
  draftButton_->setHidden(type == 6);

  // Sets buttons from left to right, each starting kGap after the one before. With widths of 30
  // and a start of 100, the second begins at 130 + kGap.
  auto row = [](double x, std::initializer_list<std::shared_ptr<pf::ui::Button>> buttons) {
    for (const auto& b : buttons) {
      const auto s = b->frame().size;
      b->setFrame(Rect(x, kButtonY, s.width, s.height));
      b->setHidden(false);
      x = b->frame().maxX() + kGap;
    }
  };
  switch (type) {
    case 1:
    case 7:
    case 8:
    case 9:
    case 10: {
      const auto s = locationControlView_->frame().size;
      locationControlView_->setFrame(Rect(kLocationX, kButtonY, s.width, s.height));
      locationControlView_->setHidden(false);
      // The row starts after the location control, so it shifts if that control's width changes.
      row(locationControlView_->frame().maxX() + kGap, {sharpButton_, atButton_, faceButton_, cameraButton_, picButton_});
      break;
    }
    case 2: {
      Rect f = checkbox_->frame();
      // Position and title are both set again because showCheckBox may have changed them.
      f.origin.x = kCheckboxX;
      checkbox_->setFrame(f);
      checkbox_->setTitle(compose::localized("str_coment_and_broadcast"));
      checkbox_->setHidden(false);
      row(kRightGroupX, {sharpButton_, atButton_, faceButton_});
      break;
    }
    default:
      row(kRightGroupX, {sharpButton_, atButton_, faceButton_});
      break;
  }
}

// Call this after relayoutViewsWithType, which hides the check box again for types other than 2.
// Hiding it here keeps its checked state, title and position.
void NREditToolBarView::showCheckBox(bool show, bool checked) {
  if (!show) {
    checkbox_->setHidden(true);
    return;
  }
  Rect f = checkbox_->frame();
  f.origin.x = 150;
  checkbox_->setFrame(f);
  checkbox_->setHidden(false);
  // Does not reach the delegate, since setHasChecked only changes the state and the picture.
  checkbox_->setHasChecked(checked);
  checkbox_->setTitle(compose::localized("edit_toolbar_sync_to_pelto"));
}

void NREditToolBarView::setJokeButtonType(std::int32_t type) {
  // Type 0 shows the face picture and any other value the keyboard picture. The frame stays the
  // same.
  jokeType_ = type;
  faceButton_->setBackgroundImage(compose::image(type == 0 ? "post_joke.png" : "post_keyboard.png"),
                                  pf::ui::kControlStateNormal);
  faceButton_->setBackgroundImage(compose::image(type == 0 ? "post_joke_pressed.png" : "post_keyboard_pressed.png"),
                                  pf::ui::kControlStateHighlighted);
}

void NREditToolBarView::addDraftButton(bool animated) {
  const auto size = draftButton_->frame().size;
  // Without animation the button is only placed and made opaque; it is not added to the view if it
  // is missing there.
  if (!animated) {
    draftButton_->setFrame(Rect(editControlView_->frame().maxX() + 5, kButtonY, size.width, size.height));
    draftButton_->setAlpha(1);
    return;
  }
  if (draftButton_->superview().get() != this) addSubview(draftButton_);
  // If the word count has grown into the button's space, the button jumps clear before the fade.
  // With the count ending at 80 and the button at 70, 80 > 65 moves it to 85 at once. With the
  // count ending at 60 it slides to 65 during the fade.
  if (editControlView_->frame().maxX() > draftButton_->frame().origin.x - 5)
    draftButton_->setFrame(Rect(editControlView_->frame().maxX() + 5, kButtonY, size.width, size.height));
  std::weak_ptr<NREditToolBarView> weak = self();
  pf::ui::View::animateWithDuration(kFade, [weak, size] {
    if (auto s = weak.lock()) {
      s->draftButton_->setFrame(Rect(s->editControlView_->frame().maxX() + 5, kButtonY, size.width, size.height));
      s->draftButton_->setAlpha(1);
    }
  });
}

void NREditToolBarView::removeDraftButton(bool animated) {
  std::weak_ptr<NREditToolBarView> weak = self();
  // One closure serves both paths, so the end state is the same with or without animation. The
  // button only turns transparent and stays in the view.
  auto place = [weak] {
    if (auto s = weak.lock()) {
      const auto c = s->editControlView_->frame();
      const auto size = s->draftButton_->frame().size;
      s->draftButton_->setFrame(Rect(c.origin.x + c.size.width + 5, kButtonY, size.width, size.height));
      s->draftButton_->setAlpha(0);
    }
  };
  if (animated)
    pf::ui::View::animateWithDuration(kFade, place);
  else
    place();
}

// Looks at alpha alone, not at the hidden flag that relayoutViewsWithType sets for type 6.
bool NREditToolBarView::isAvailableForDraftButton() const { return draftButton_->alpha() > 0; }

// Clicks from the buttons made here and from the word count's clear button both arrive at this
// method.
void NREditToolBarView::buttonClicked(const std::shared_ptr<pf::ui::Button>& sender) {
  if (!sender) return;
  if (auto d = delegate_.lock()) d->toolbarButtonClicked(sender);
}

// The value is the state after the toggle, as the check box reports it.
void NREditToolBarView::checkboxChecked(bool checked) {
  if (auto d = delegate_.lock()) d->toolbarCheckBoxClicked(checked);
}
