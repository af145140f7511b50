// One laser engraver: make and model, version text, power, maximum speed,
// turn time, lens spot size, resolution and the selectable wattages, spot
// sizes and resolutions, as kept in the machines database nv.mch.
//
// Each make and model exists twice in the database: the user's entry
// (DEFAULT "0"), read first and written back, and the factory entry
// (DEFAULT "1"), the fall-back. Texts are Windows-1252 bytes as in the file;
// make, model and version come in as a name keeps them (NvNameText), and
// an entry is found by its names so kept, whether the make and model asked
// for are given so or as the file holds them. The saves leave the names in
// the file as they are.
//
// A model's GRBL values (CGrblSettings) are its GRBL element, read with the
// entry; a save writes them into that element, and adds one only to a model
// driven over GRBL, so a database without GRBL machines is saved as it was.
// Readers that do not know the element pass it by, and their saves keep it.
//
// The record owns its three lists; a count of 0 or less has no array.
// Copies are deep.
#pragma once

#include "CGrblSettings.h"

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
    // from the database at m_strPath. False (record unchanged) when the file
    // cannot be read, the root, the make, the model or a sound entry is
    // missing, or when the entry's values are ones the machine dialog
    // refuses from the user (HasUsableValues).
    bool Load(int nDefault);
    // The same; why tells the user what kept the file or the entry from
    // loading ("The file is damaged: ...", "Its power is 0 W: ..."), and is
    // empty when the file simply holds no such entry.
    bool Load(int nDefault, std::string& why);
    // Load that also takes an entry whose values are not usable: the
    // machine dialog shows such an entry as the file holds it, so that the
    // user can mend it (its OK and "Guardar Cambios" refuse those values).
    bool LoadAsStored(int nDefault);
    // Sets make and model (as a name keeps them), then Load. On false only
    // make and model changed.
    bool LoadByName(const std::string& make, const std::string& model, int nDefault);
    bool LoadByName(const std::string& make, const std::string& model, int nDefault, std::string& why);
    // The first user make's first model: its entry with DEFAULT nDefault,
    // else its entry with the other DEFAULT value.
    bool LoadDefaultMachine(int nDefault);
    // The same; on false why tells what is wrong with the file or the
    // entries.
    bool LoadDefaultMachine(int nDefault, std::string& why);

    // The one rule for a machine's values, wherever they come in: the
    // machines database (Load), the machine dialog's OK and "Guardar
    // Cambios", and a session file. Power, maximum speed and resolution are
    // what the burn model and the time estimate divide by: each must be a
    // number above zero. The spot size is a finite number not below zero:
    // 0 is a machine without one (an entry without SPOTSIZE), and the
    // dialog's list holds only sizes above zero. The turn time is not
    // judged: any number is a time the estimate can add, and one that is
    // none is left out of it. The GRBL values of a machine driven over GRBL
    // keep their own rule too (CGrblSettings::HasUsableValues).
    bool HasUsableValues() const;
    // A power (or maximum speed) the rule takes: a finite number above zero.
    static bool IsUsablePower(float watts);
    // A spot size the rule takes: a finite number not below zero.
    static bool IsUsableSpotSize(float inches);
    // What is wrong with the values, as a sentence for the user ("Its power
    // is 0 W: ...", "Its spot size is not a number: ..."), followed by what
    // is wrong with the GRBL values; empty when they are usable.
    std::string UnusableValuesText() const;

    // Makes of the user entries, in file order; empty when the file cannot
    // be read.
    void GetMakeList(std::vector<std::string>& makes) const;
    // Models of every entry of the make with that DEFAULT value.
    void GetModelList(std::vector<std::string>& models, const std::string& make, int nDefault) const;

    // Writes the values and the sorted lists (sorted here too) into the
    // existing entry of make and model with DEFAULT nDefault and saves the
    // file. Creates no entries or elements, except the GRBL element of a
    // machine driven over GRBL whose model has none yet; false, with the
    // file unchanged, when there is no such entry or the file cannot be
    // read or written.
    bool Save(int nDefault);
    // The same; on false why tells the user the cause as a sentence (the
    // file cannot be read, holds no such entry, or the write's cause: "The
    // disk is full.").
    bool Save(int nDefault, std::string& why);

    void SortWatts();
    void SortSpotSizes();
    void SortResolutions();

    // Editing the three lists (the machine dialog). An add appends the value
    // at the end unless the list holds it already: resolutions and wattages
    // compare exactly, spot sizes by their "%2.6f" text. A value that is zero
    // or less, or not finite, is never added (the burn model and the time
    // estimate divide by them), nor one beyond kMaxListCount entries, which
    // would make the saved entry unreadable. A remove drops every entry equal
    // to the value (spot sizes: same "%2.6f" text). Each change makes the
    // list anew with the kept entries in their order.
    void AddResolution(int value);
    void AddSpotSize(float value);
    void AddWatt(float value);
    void RemoveResolution(int value);
    void RemoveSpotSize(float value);
    void RemoveWatt(float value);
    // Text forms. Adds take only a text that is one number as a whole
    // (blanks around it allowed) and return whether the text was a usable
    // value (true also when the list held it already); removes convert as
    // the C library does.
    bool AddResolution(const std::string& text);
    bool AddSpotSize(const std::string& text);
    bool AddWatt(const std::string& text);
    void RemoveResolution(const std::string& text);
    void RemoveSpotSize(const std::string& text);
    void RemoveWatt(const std::string& text);

    // The VERSION attribute of the database's NORVALITH-MACHINES element,
    // blanks trimmed; empty when the file, the element or the attribute is
    // missing.
    std::string GetFileVersion() const;

    // Power, maximum speed, turn time and spot size by the C library's
    // text-to-double conversion (held as float), the resolution by its
    // text-to-integer conversion; texts without a number give 0.
    void SetValuesFromText(const std::string& power, const std::string& maxSpeed, const std::string& turnTime,
                           const std::string& spotSize, const std::string& dpi);

    // A GRBL laser has one speed: its maximum speed (inches/sec, what the
    // set's speed is a share of) is its maximum rate ($110, mm/min), the
    // fastest GRBL moves it. SetGrblMaxRate sets $110 and, for a machine
    // driven over GRBL, the maximum speed with it; a machine not driven
    // over GRBL keeps the two apart (its $110 is kept for when it is
    // again). The places that set a GRBL laser's $110 go through it: the
    // machine dialog, the laser's own values that Send to Laser keeps.
    static constexpr double kMmPerMinPerInchPerSec = 25.4 * 60.0;
    void SetGrblMaxRate(float mmPerMin);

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
    CGrblSettings m_grbl;

private:
    bool Read(int nDefault, bool usableOnly, std::string& why);
    // The sentence of UnusableValuesText for the values other than GRBL's.
    std::string MachineValuesText() const;
};
