/*
 * Shows one place in a list as two lines, the name above its address. The labels are made once in
 * build, since dequeued cells are filled again and again through setPoiInfo. Selection,
 * highlighting and the lived mark all write to the same name colour, so the last call wins.
 */
#include "compose/NRLocationCell.h"

#include "ComposeSupport.h"
#include "foundation/PlaceTopicListRecords.h"
#include "pf/gfx/Font.h"
#include "pf/ui/Label.h"

namespace {
constexpr std::uint32_t kAddressColour = 0x8A8A8A;
constexpr std::uint32_t kLivedColour = 0x2F86F5;
constexpr std::uint32_t kHighlightAddressColour = 0x94B0D3;
}  // namespace

std::shared_ptr<NRLocationCell> NRLocationCell::initWithStyle(pf::ui::TableViewCellStyle style,
                                                              const std::string& identifier) {
  auto cell = std::make_shared<NRLocationCell>(style, identifier);
  cell->build();
  return cell;
}

NRLocationCell::NRLocationCell(pf::ui::TableViewCellStyle style, const std::string& identifier)
    : pf::ui::TableViewCell(style, identifier) {}
NRLocationCell::~NRLocationCell() = default;

void NRLocationCell::build() {
  nameLabel_ = std::make_shared<pf::ui::Label>();
  nameLabel_->setFont(pf::gfx::Font::systemFont(17));
  nameLabel_->setTextColor(pf::gfx::Color::black());
  nameLabel_->setBackgroundColor(pf::gfx::Color::clear());
  addSubview(nameLabel_);
  addressLabel_ = std::make_shared<pf::ui::Label>();
  addressLabel_->setFont(pf::gfx::Font::systemFont(15));
  addressLabel_->setTextColor(compose::rgb(kAddressColour));
  addressLabel_->setBackgroundColor(pf::gfx::Color::clear());
  addSubview(addressLabel_);
}

// Colours are reset first because a reused cell may still carry those of its last place. That
// reset also turns the name black, so setlived has to be called after this. A null poi leaves the
// name empty.
void NRLocationCell::setPoiInfo(const std::shared_ptr<NRDataPoiInfo>& poi, bool isCurrentLocation) {
  poiInfo_ = poi;
  setHightLight(false);
  const std::string name = poi ? poi->name().value_or("") : std::string();
  nameLabel_->setText(name);
  if (isCurrentLocation) {
    addressLabel_->setText(compose::localized("str_current_location"));
  } else {
    const std::string address = poi ? poi->address().value_or("") : std::string();
    // A place without an address repeats its name here, so the second line isn't blank.
    addressLabel_->setText(address.empty() ? name : address);
  }
}

void NRLocationCell::setlived(bool lived) {
  lived_ = lived;
  nameLabel_->setTextColor(lived ? compose::rgb(kLivedColour) : pf::gfx::Color::black());
}

// Sets both label colours outright, replacing whatever name colour setlived chose before.
void NRLocationCell::setHightLight(bool highlight) {
  nameLabel_->setTextColor(highlight ? pf::gfx::Color::white() : pf::gfx::Color::black());
  addressLabel_->setTextColor(compose::rgb(highlight ? kHighlightAddressColour : kAddressColour));
}

void NRLocationCell::setSelected(bool selected, bool animated) {
  pf::ui::TableViewCell::setSelected(selected, animated);
  setHightLight(selected);
}

void NRLocationCell::setHighlighted(bool highlighted, bool animated) {
  pf::ui::TableViewCell::setHighlighted(highlighted, animated);
  setHightLight(highlighted);
}

void NRLocationCell::layoutSubviews() {
  pf::ui::TableViewCell::layoutSubviews();
  // Leaves 8 points on either side. The name takes y 5 to 33 and the address follows directly,
  // from 33 to 55.
  const double w = bounds().size.width - 16;
  nameLabel_->setFrame({8, 5, w, 28});
  addressLabel_->setFrame({8, nameLabel_->frame().maxY(), w, 22});
}
