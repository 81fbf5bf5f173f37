/*
 * Clears all four sides, then gives the top panel one default button.
 */
#include "map/core/key_panel.h"

namespace drawmap {

void KeyPanels::resetForLoad()
{
    for (KeyPanel& panel : sides)
        panel = KeyPanel{};
    top().buttons.resize(1);
}

} // namespace drawmap
