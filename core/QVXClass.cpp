#include <core/QVXClass.h>

namespace qvx {

TQVXApplication& QVXApplication() {
    static TQVXApplication application;
    return application;
}

} // namespace qvx
