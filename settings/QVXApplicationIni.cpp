// The application object's settings component. The application object lives in the layer
// below the settings and holds the component as a plain component; this accessor, which knows
// the class, is compiled with the settings.
#include <core/QVXClass.h>
#include <settings/QVXIniCtrl.h>

namespace qvx {

TQVXIniCtrl* TQVXApplication::GetIni() {
    if (!m_iniCtrl)
        m_iniCtrl = std::make_unique<TQVXIniCtrl>(nullptr);
    return static_cast<TQVXIniCtrl*>(m_iniCtrl.get());
}

} // namespace qvx
