// The process-wide resource container.
//
//   TQVXContainer      a controller that owns one list of each container kind and reports
//                      their changes as its own
//   GlobalContainer    the one TQVXContainer of the process
//
// The wave and string lists are everywhere; the image and bitmap lists, which draw, on Windows.
#pragma once

#include <containers/QVXBaseController.h>
#include <containers/QVXStringList.h>
#include <containers/QVXWaveList.h>
#ifdef _WIN32
#include <containers/QVXBitmapList.h>
#include <containers/QVXImageList.h>
#endif

namespace qvx {

class TQVXContainer : public TQVXBaseController {
public:
    QVX_CLASS_NAME(TQVXContainer)
    explicit TQVXContainer(TComponent* owner);
    // Unhooks the lists' OnChange before they go.
    ~TQVXContainer() override;

    TQVXWaveList* GetWaveList() const noexcept { return m_waveList; }
    // Assigns list into the owned wave list.
    void SetWaveList(const TQVXWaveList* list);
    TQVXStringList* GetStringList() const noexcept { return m_stringList; }
    void SetStringList(const TQVXStringList* list);
#ifdef _WIN32
    TQVXImageList* GetImageList() const noexcept {
        return m_imageList;
    }
    void SetImageList(const TQVXImageList* list);
    TQVXBitmapList* GetBitmapList() const noexcept {
        return m_bitmapList;
    }
    void SetBitmapList(const TQVXBitmapList* list);
#endif

    // The lists' OnChange. At design time a change of one of this container's lists (this
    // container not being GlobalContainer) is copied into the same list of GlobalContainer;
    // then Change runs.
    void Changed(TObject* sender) override;

private:
    TQVXWaveList* m_waveList;
    TQVXStringList* m_stringList;
#ifdef _WIN32
    TQVXImageList* m_imageList;
    TQVXBitmapList* m_bitmapList;
#endif
};

// Made on first use and freed when the program ends.
TQVXContainer& GlobalContainer();

} // namespace qvx
