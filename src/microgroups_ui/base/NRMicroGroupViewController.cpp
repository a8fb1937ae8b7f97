/*
 * Defaults the destructor out of line, where pf::ui::View is complete.
 */
#include "microgroups_ui/NRMicroGroupViewController.h"

#include "pf/ui/View.h"

NRMicroGroupViewController::~NRMicroGroupViewController() = default;
