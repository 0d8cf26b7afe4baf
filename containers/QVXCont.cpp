/*
 * Builds the container with one wave list and one string list, plus an image list and a bitmap
 * list on Windows. The container owns each list and wires it to Changed, so a change in any list
 * becomes a change of the container. At design time Changed also copies the changed list into
 * GlobalContainer, which is created on the first call for it.
 */
#include <containers/QVXCont.h>

#include <memory>

namespace qvx {

TQVXContainer::TQVXContainer(TComponent* owner)
    : TQVXBaseController(owner), m_waveList(new TQVXWaveList(this)),
      m_stringList(new TQVXStringList(this))
#ifdef _WIN32
      ,
      m_imageList(new TQVXImageList(this)), m_bitmapList(new TQVXBitmapList(this))
#endif
{
    // All lists report to the same method, and Changed tells them apart by comparing sender with
    // each list.
    m_waveList->OnChange = MakeMethod<TNotifyEvent>(this, &TQVXContainer::Changed);
    m_stringList->OnChange = MakeMethod<TNotifyEvent>(this, &TQVXContainer::Changed);
#ifdef _WIN32
    m_imageList->OnChange = MakeMethod<TNotifyEvent>(this, &TQVXContainer::Changed);
    m_bitmapList->OnChange = MakeMethod<TNotifyEvent>(this, &TQVXContainer::Changed);
#endif
}

TQVXContainer::~TQVXContainer() {
    // The lists are owned components, freed after this body: unhooked first, so that their
    // last notifications do not reach a container that is half gone.
    m_waveList->OnChange = nullptr;
    m_stringList->OnChange = nullptr;
#ifdef _WIN32
    m_imageList->OnChange = nullptr;
    m_bitmapList->OnChange = nullptr;
#endif
}

void TQVXContainer::SetWaveList(const TQVXWaveList* list) {
    m_waveList->Assign(list);
}

void TQVXContainer::SetStringList(const TQVXStringList* list) {
    m_stringList->Assign(list);
}

#ifdef _WIN32
void TQVXContainer::SetImageList(const TQVXImageList* list) {
    m_imageList->Assign(list);
}

void TQVXContainer::SetBitmapList(const TQVXBitmapList* list) {
    m_bitmapList->Assign(list);
}
#endif

void TQVXContainer::Changed(TObject* sender) {
    if (IsDesigning()) {
        TQVXContainer& global = GlobalContainer();
        // Skipping the global container keeps it from assigning its own lists into themselves.
        if (&global != this) {
            if (sender == m_waveList)
                global.GetWaveList()->Assign(m_waveList);
            else if (sender == m_stringList)
                global.GetStringList()->Assign(m_stringList);
#ifdef _WIN32
            else if (sender == m_imageList)
                global.GetImageList()->Assign(m_imageList);
            else if (sender == m_bitmapList)
                global.GetBitmapList()->Assign(m_bitmapList);
#endif
        }
    }
    // This runs for every sender, after any copy into the global container.
    TQVXBaseController::Changed(sender);
}

TQVXContainer& GlobalContainer() {
    // A function-local static is built on the first call, only once even when calls race, and
    // destroyed at program exit.
    static const std::unique_ptr<TQVXContainer> container =
        std::make_unique<TQVXContainer>(nullptr);
    return *container;
}

} // namespace qvx
