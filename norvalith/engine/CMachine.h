// One laser engraver: make and model, version text, power, maximum speed,
// turn time, lens spot size, resolution and the selectable wattages, spot
// sizes and resolutions, as kept in the machines database nv.mch.
//
// Each make and model exists twice in the database: the user's entry
// (DEFAULT "0"), read first and written back, and the factory entry
// (DEFAULT "1"), the fall-back. Texts are Windows-1252 bytes as in the file.
//
// The record owns its three lists; a count of 0 or less has no array.
// Copies are deep.
#pragma once

#include <memory>
#include <string>
#include <vector>

class CMachine {
public:
    // Lists longer than this in the database are taken as damage: the
    // entry does not load.
    static constexpr int kMaxListCount = 4096;

    CMachine();
    explicit CMachine(std::string databasePath);
    ~CMachine();
    CMachine(const CMachine& other);
    CMachine& operator=(const CMachine& other);
    CMachine(CMachine&& other) noexcept;
    CMachine& operator=(CMachine&& other) noexcept;

    // Reads the entry of m_strMake and m_strModel with that DEFAULT value
    // from the database at m_strPath. A matching make without the model
    // loads with an empty model and zero values. False (record unchanged)
    // when the file cannot be read, the root, the make or a sound entry is
    // missing.
    bool Load(int nDefault);
    // Sets make and model, then Load. On false only make and model changed.
    bool LoadByName(const std::string& make, const std::string& model, int nDefault);
    // The first user make's first model: its entry with DEFAULT nDefault,
    // else its entry with the other DEFAULT value.
    bool LoadDefaultMachine(int nDefault);

    // Makes of the user entries, in file order; empty when the file cannot
    // be read.
    void GetMakeList(std::vector<std::string>& makes) const;
    // Models of every entry of the make with that DEFAULT value.
    void GetModelList(std::vector<std::string>& models, const std::string& make, int nDefault) const;

    // Writes the values and the sorted lists (sorted here too) into the
    // existing entry of make and model with DEFAULT nDefault and saves the
    // file. Creates no entries or elements; false, with the file unchanged,
    // when there is no such entry or the file cannot be read or written.
    bool Save(int nDefault);

    void SortWatts();
    void SortSpotSizes();
    void SortResolutions();

    // "%2.2f", "%2.4f" and "%d" of maximum speed, spot size and resolution.
    std::string GetMaxSpeedText() const;
    std::string GetSpotSizeText() const;
    std::string GetDpiText() const;

    // Replace a list (array and count together); a count of 0 or less, or
    // no values, leaves no list.
    void SetWatts(const float* values, int count);
    void SetSpotSizes(const float* values, int count);
    void SetResolutions(const int* values, int count);
    std::vector<float> GetWatts() const;
    std::vector<float> GetSpotSizes() const;
    std::vector<int> GetResolutions() const;

    std::string m_strMake;
    std::string m_strModel;
    std::string m_strVersion;
    std::string m_strPath;
    float m_fPower = 0.0f;
    float m_fMaxSpeed = 0.0f;
    float m_fTurnTime = 0.0f;
    float m_fSpotSize = 0.0f;
    int m_nDpi = 0;
    std::unique_ptr<float[]> m_pWatts;
    std::unique_ptr<float[]> m_pSpotSizes;
    std::unique_ptr<int[]> m_pResolutions;
    int m_nSpotSizeCount = 0;
    int m_nResolutionCount = 0;
    int m_nWattCount = 0;
};
