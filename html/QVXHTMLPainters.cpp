/*
 * Chooses the themed button state of an input item; the check box painter reads the item's current
 * type and checked state, and counts it as hot when it is its owning data's active item.
 */
#include <html/QVXHTMLPainters.h>

namespace qvx {

TThemedButton QVXHTMLCheckBoxState(TQVXHTMLInputType type, bool checked, bool active) {
    if (type == itRadioButton) {
        if (checked)
            return active ? tbRadioButtonCheckedHot : tbRadioButtonCheckedNormal;
        return active ? tbRadioButtonUncheckedHot : tbRadioButtonUncheckedNormal;
    }
    if (checked)
        return active ? tbCheckBoxCheckedHot : tbCheckBoxCheckedNormal;
    return active ? tbCheckBoxUncheckedHot : tbCheckBoxUncheckedNormal;
}

TThemedButton TQVXHTMLCheckBoxPainter::ThemedState() const {
    const TQVXHTMLInputItem* item = GetInputItem();
    const TQVXHTMLData* data = item->GetOwner();
    // An item without an owner is never hot.
    const bool active = data != nullptr && data->GetActiveItem() == item;
    return QVXHTMLCheckBoxState(item->GetInputType(), item->GetChecked(), active);
}

} // namespace qvx
