// COleDateTime: an OLE Automation date (days since 30 December 1899, the time of day as the
// fraction) with a valid/invalid status, converted to and from calendar parts through the
// platform's SystemTimeToVariantTime / VariantTimeToSystemTime. No window code: the store, the
// update engine and the dialogs all use this one class.
#pragma once

class COleDateTime {
public:
    enum DateTimeStatus { valid = 0, invalid = 1, null = 2 };

    COleDateTime() : m_dt(0.0), m_status(valid) {}
    COleDateTime(double dt) : m_dt(dt), m_status(valid) {}
    COleDateTime(int year, int month, int day, int hour, int minute, int second)
    {
        SetDateTime(year, month, day, hour, minute, second);
    }

    // 0 when the parts form a date and time (years 100..9999, hour 0..23, minute and second
    // 0..59), else 1 and the object is marked invalid.
    int SetDateTime(int year, int month, int day, int hour, int minute, int second);
    int SetDate(int year, int month, int day) { return SetDateTime(year, month, day, 0, 0, 0); }

    DateTimeStatus GetStatus() const { return m_status; }
    void SetStatus(DateTimeStatus status) { m_status = status; }
    double GetValue() const { return m_dt; }
    operator double() const { return m_dt; }

    // Calendar parts of a valid object; false when invalid or the conversion fails.
    bool GetParts(int& year, int& month, int& day, int& hour, int& minute, int& second) const;
    // Each part, or -1 when invalid or the conversion fails.
    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;

    // Local date and time of the clock, to the second.
    static COleDateTime Now();

    double m_dt;
    DateTimeStatus m_status;
};

// Calendar parts of an OLE date value; false when the platform cannot convert it.
bool OleDateToParts(double dt, int& year, int& month, int& day, int& hour, int& minute, int& second);
