/*
 * Shows the chosen accounts as a narrow strip: a finish button with a count above a table of
 * faces. The row count, the cells and the number on the button are read from the delegate's list
 * when needed, so whoever changes that list must call reloadData to bring them into step. A tap on
 * a row passes its account to the delegate for removal, and a tap on the button is passed on as
 * well; the strip changes no selection itself.
 */
#include "compose/NRAtListSelectedShowView.h"

#include "../accounts/FaceLoader.h"
#include "ComposeSupport.h"
#include "foundation/AccountRecords.h"
#include "pf/gfx/Font.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "pf/ui/Layer.h"

using pf::gfx::Rect;

// ---- the chosen-account cell -------------------------------------------------------

std::shared_ptr<NRAtListSelectedCell> NRAtListSelectedCell::initWithStyle(const std::string& reuseIdentifier) {
  auto cell = std::make_shared<NRAtListSelectedCell>(reuseIdentifier);
  cell->build();
  return cell;
}

NRAtListSelectedCell::NRAtListSelectedCell(const std::string& reuseIdentifier)
    : pf::ui::TableViewCell(pf::ui::TableViewCellStyle::Default, reuseIdentifier),
      face_(std::make_unique<compose::FaceLoader>(this)) {}
NRAtListSelectedCell::~NRAtListSelectedCell() = default;

void NRAtListSelectedCell::build() {
  setSelectionStyle(pf::ui::TableViewCellSelectionStyle::None);
  setBackgroundColor(pf::gfx::Color::clear());
  auto container = std::make_shared<pf::ui::View>(bounds());
  // The container is made with the bounds the cell has now and stretches along when the table
  // gives the cell its real size.
  container->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth | pf::ui::kAutoresizingFlexibleHeight);
  contentView()->addSubview(container);
  headImageView_ = std::make_shared<pf::ui::ImageView>(compose::image("defaultface.png"));
  headImageView_->setFrame(Rect(18, 12, 50, 50));
  headImageView_->layer()->setCornerRadius(4);
  headImageView_->layer()->setMasksToBounds(true);
  container->addSubview(headImageView_);
  // Placed in the face's own coordinates: 38 + 12 = 50 is the bottom edge of the picture, so the
  // name lies as a dark band across its foot.
  nameLable_ = std::make_shared<pf::ui::Label>(Rect(0, 38, 50, 12));
  nameLable_->setFont(pf::gfx::Font::systemFont(10));
  nameLable_->setTextColor(pf::gfx::Color::white());
  nameLable_->setBackgroundColor(pf::gfx::Color::rgba(0, 0, 0, 0.3));
  nameLable_->setTextAlignment(pf::gfx::TextAlignment::Center);
  headImageView_->addSubview(nameLable_);
  xImageView_ = std::make_shared<pf::ui::ImageView>(compose::image("t_pelto_letter_addmore_del_default.png"));
  // The face's top left corner is at 18,12, so the mark is centred 2 points inside it and overlaps
  // the corner.
  xImageView_->setCenter({20, 14});
  container->addSubview(xImageView_);
}

// The account is stored before the face is asked for, because loadFaceIcon reads its context from
// it. Null empties the name and leaves the default face.
void NRAtListSelectedCell::setSimpleAccount(std::shared_ptr<NRDataSimpleAccount> account) {
  simpleAccount_ = std::move(account);
  nameLable_->setText(simpleAccount_ ? simpleAccount_->nickName().value_or("") : std::string());
  loadFaceIcon(simpleAccount_ ? simpleAccount_->faceUrl() : std::nullopt);
}

void NRAtListSelectedCell::loadFaceIcon(const std::optional<std::string>& url) {
  face_->cancel();
  // Removes the face of the previous account at once. With an empty URL, load returns without
  // showing anything and this picture stays.
  headImageView_->setImage(compose::image("defaultface.png"));
  // The account id serves as context, not the label's text, since the label holds a nickname and
  // two accounts may share one.
  const std::string context = simpleAccount_ ? simpleAccount_->accountId().value_or("") : std::string();
  std::weak_ptr<NRAtListSelectedCell> weak = std::static_pointer_cast<NRAtListSelectedCell>(shared_from_this());
  face_->load(
      url, context,
      [weak] {
        // Read again when the answer comes: if the cell has been given another account by then,
        // the ids differ and the picture is dropped.
        auto s = weak.lock();
        return s && s->simpleAccount_ ? s->simpleAccount_->accountId().value_or("") : std::string();
      },
      [weak](const std::shared_ptr<const pf::gfx::Image>& image) {
        if (auto s = weak.lock()) s->headImageView_->setImage(image);
      });
}

// ---- the strip ---------------------------------------------------------------------

std::shared_ptr<NRAtListSelectedShowView> NRAtListSelectedShowView::initWithFrame(const Rect& frame) {
  // build calls shared_from_this, which works only once a shared_ptr owns the view, so it cannot
  // run in the constructor.
  auto v = std::make_shared<NRAtListSelectedShowView>(frame);
  v->build();
  return v;
}

NRAtListSelectedShowView::NRAtListSelectedShowView(const Rect& frame) : pf::ui::View(frame) {}

NRAtListSelectedShowView::~NRAtListSelectedShowView() {
  // The table is held by shared_ptr and may outlive the strip, so it is detached here. It is null
  // if build never ran.
  if (tableView_) {
    tableView_->setDataSource({});
    tableView_->setDelegate({});
  }
}

void NRAtListSelectedShowView::build() {
  setBackgroundColor(compose::rgb(0xEEEEEE));
  std::weak_ptr<NRAtListSelectedShowView> weak = std::static_pointer_cast<NRAtListSelectedShowView>(shared_from_this());
  okButton_ = pf::ui::Button::buttonWithType(pf::ui::ButtonType::Custom);
  okButton_->setFrame(Rect(7, 7, 68, 32));
  okButton_->setBackgroundImage(compose::stretchable("button_bg.png", 6, 0), pf::ui::kControlStateNormal);
  okButton_->titleLabel()->setFont(pf::gfx::Font::systemFont(15));
  okButton_->setTitleShadowColor(compose::rgb(0x5A5A5A), pf::ui::kControlStateNormal);
  okButton_->titleLabel()->setShadowOffset({1, 1});
  okButton_->setShowsTouchWhenHighlighted(true);
  // The strip owns the button and the button owns this handler, so a strong capture would form a
  // cycle and keep the strip alive.
  okButton_->addTarget(
      weak,
      [weak](pf::ui::Control&, const pf::ui::Event*) {
        auto s = weak.lock();
        if (!s) return;
        if (auto d = s->delegate()) d->okButtonClickedEvent();
      },
      pf::ui::kControlEventTouchUpInside);
  addSubview(okButton_);
  // Gives the button its plain title until the first reloadData.
  setOkButtonNumber(0);
  tableView_ = std::make_shared<pf::ui::TableView>(Rect(), pf::ui::TableViewStyle::Plain);
  tableView_->setBackgroundColor(pf::gfx::Color::clear());
  tableView_->setSeparatorColor(pf::gfx::Color::clear());
  tableView_->setShowsVerticalScrollIndicator(false);
  tableView_->setShowsHorizontalScrollIndicator(false);
  tableView_->setDataSource(std::static_pointer_cast<pf::ui::TableViewDataSource>(weak.lock()));
  tableView_->setDelegate(std::static_pointer_cast<pf::ui::TableViewDelegate>(weak.lock()));
  addSubview(tableView_);
  // Gives the table its frame without waiting for a layout pass. It needs both the button and the
  // table, hence its place at the end.
  layoutSubviews();
}

void NRAtListSelectedShowView::layoutSubviews() {
  pf::ui::View::layoutSubviews();
  const Rect b = bounds();
  // The button ends at 7 + 32 = 39, so the table starts at 47; a strip 400 high leaves it 353.
  const double top = okButton_->frame().maxY() + 8;
  tableView_->setFrame(Rect(0, top, 81, b.size.height - top));
}

void NRAtListSelectedShowView::setOkButtonNumber(long n) {
  std::string title = compose::localized("setting_finish");
  // Zero shows the bare title, while 3 appends "(3)".
  if (n != 0) title.append("(").append(std::to_string(n)).append(")");
  okButton_->setTitle(title, pf::ui::kControlStateNormal);
}

void NRAtListSelectedShowView::reloadData() {
  auto d = delegate();
  // Uses the same source and the same fallback of 0 as numberOfRowsInSection, so the button's
  // number equals the rows on show after the reload.
  setOkButtonNumber(d ? long(d->selectedShowViewDataSource().size()) : 0);
  tableView_->reloadData();
}

long NRAtListSelectedShowView::numberOfRowsInSection(pf::ui::TableView&, long) {
  auto d = delegate();
  return d ? long(d->selectedShowViewDataSource().size()) : 0;
}

std::shared_ptr<pf::ui::TableViewCell> NRAtListSelectedShowView::cellForRowAtIndexPath(pf::ui::TableView& table,
                                                                                       const pf::ui::IndexPath& ip) {
  // The cast gives null when the table has no spare cell, and a new one is built then.
  auto cell = std::dynamic_pointer_cast<NRAtListSelectedCell>(table.dequeueReusableCellWithIdentifier("SelectedCellId"));
  if (!cell) cell = NRAtListSelectedCell::initWithStyle("SelectedCellId");
  auto d = delegate();
  // As an unsigned number a negative row becomes huge, so this one test covers both ends of the
  // list.
  if (d && std::size_t(ip.row) < d->selectedShowViewDataSource().size())
    cell->setSimpleAccount(d->selectedShowViewDataSource()[std::size_t(ip.row)]);
  return cell;
}

void NRAtListSelectedShowView::didSelectRowAtIndexPath(pf::ui::TableView&, const pf::ui::IndexPath& ip) {
  auto d = delegate();
  if (!d) return;
  const auto& list = d->selectedShowViewDataSource();
  if (std::size_t(ip.row) >= list.size()) return;
  auto account = list[std::size_t(ip.row)];  // a copy: the removal changes the list
  d->userCancelSelectedWithAccout(account);
}
