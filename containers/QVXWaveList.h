// Wave lists: containers whose items each hold one wave.
//
//   TQVXWaveListItem   a wave with description, identifier and compression switch; its record
//                      is the common header and, when the wave has data, the wave payload
//   TQVXWaveList       the container of wave items (kind icWave, signature "QVXWVL30")
#pragma once

#include <containers/QVXCustomContainer.h>
#include <containers/QVXWave.h>

#include <memory>

namespace qvx {

class TQVXWaveListItem : public TQVXListItem {
public:
    QVX_CLASS_NAME(TQVXWaveListItem)
    explicit TQVXWaveListItem(TComponent* owner);

    TQVXWave& GetWave() const noexcept { return *m_wave; }
    // Assigns into the owned wave.
    void SetWave(const TQVXWave* wave);

    // From another wave item: Ident, Description, Compressed and the wave.
    void Assign(const TPersistent* source) override;
    void FreeData() override;
    std::uint8_t ItemFlags() const override;
    void WriteItem(TStream& stream) override;
    void ReadItem(TByteReader& reader) override;
    bool GetEmpty() const override { return m_wave->GetEmpty(); }

private:
    std::unique_ptr<TQVXWave> m_wave;
};

class TQVXWaveList : public TQVXCustomContainer {
public:
    QVX_CLASS_NAME(TQVXWaveList)
    explicit TQVXWaveList(TComponent* owner);

    TQVXWaveListItem* GetItems(int index) const;
    TQVXWaveListItem* GetItemByName(const String& name) const;

protected:
    bool IsInstanceOfClass(const TPersistent* object) const override;
    bool AcceptsItem(const TQVXListItem* item) const override;
};

} // namespace qvx
