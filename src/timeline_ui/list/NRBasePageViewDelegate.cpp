/*
 * Gives the default answers for a list delegate: each row edits with the delete style, and a row
 * about to be selected is accepted as it is.
 */
#include "timeline_ui/NRBasePageViewDelegate.h"

#include "pf/ui/IndexPath.h"
#include "pf/ui/TableViewCell.h"

NRBasePageViewDelegate::~NRBasePageViewDelegate() = default;

pf::ui::TableViewCellEditingStyle NRBasePageViewDelegate::editingStyleForRowAtIndexPath(pf::ui::TableView&,
                                                                                        const pf::ui::IndexPath&) {
  return pf::ui::TableViewCellEditingStyle::Delete;
}

// The path returned is the row that gets selected; an override returning nullopt refuses the tap.
std::optional<pf::ui::IndexPath> NRBasePageViewDelegate::willSelectRowAtIndexPath(const pf::ui::IndexPath& indexPath) {
  return indexPath;
}
