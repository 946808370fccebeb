#pragma once
#include <QByteArray>
#include <QString>
#include <string>

// Builds Health export documents for tests, in the shape the Health app writes them.
struct HealthExportBuilder {
    std::string body;
    std::string doctype =
        "<!DOCTYPE HealthData [\n<!ELEMENT HealthData (ExportDate,Me,(Record|Workout)*)>\n"
        "<!ATTLIST HealthData locale CDATA #REQUIRED>\n<!ELEMENT Record ((MetadataEntry)*)>\n"
        "<!ATTLIST Record type CDATA #REQUIRED unit CDATA #IMPLIED value CDATA #IMPLIED device CDATA #IMPLIED"
        " startDate CDATA #REQUIRED endDate CDATA #REQUIRED>\n]>\n";

    static std::string escape(const std::string& s)
    {
        std::string out;
        for (char c : s) {
            switch (c) {
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '&': out += "&amp;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
            }
        }
        return out;
    }

    static std::string device(const std::string& name, const std::string& manufacturer, const std::string& model)
    {
        return "<<HKDevice: 0x283c1b200>, name:" + name + ", manufacturer:" + manufacturer + ", model:" + model +
               ", hardware:" + model + ", localIdentifier:7D3E2C1A-0000>";
    }

    HealthExportBuilder& other(const std::string& start = "2024-03-01 08:00:00 +0800")
    {
        body += " <Record type=\"HKQuantityTypeIdentifierStepCount\" sourceName=\"iPhone\" unit=\"count\" "
                "creationDate=\"" + start + "\" startDate=\"" + start + "\" endDate=\"" + start + "\" value=\"12\"/>\n";
        return *this;
    }

    // A headphone exposure record; `attrs` are extra attributes written as they stand, `children` its content.
    HealthExportBuilder& headphone(const std::string& start, const std::string& end, const std::string& value = "72",
                                   const std::string& unit = "dBASPL", const std::string& attrs = "",
                                   const std::string& children = "")
    {
        body += " <Record type=\"HKQuantityTypeIdentifierHeadphoneAudioExposure\" sourceName=\"iPhone\" ";
        if (!unit.empty())
            body += "unit=\"" + unit + "\" ";
        body += "startDate=\"" + start + "\" endDate=\"" + end + "\" ";
        if (!value.empty())
            body += "value=\"" + value + "\" ";
        body += attrs;
        if (children.empty())
            body += "/>\n";
        else
            body += ">\n" + children + " </Record>\n";
        return *this;
    }

    static std::string metadata(const std::string& key, const std::string& value)
    {
        return "  <MetadataEntry key=\"" + key + "\" value=\"" + escape(value) + "\"/>\n";
    }

    std::string document() const
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + doctype +
               "<HealthData locale=\"zh_CN\">\n <ExportDate value=\"2024-03-02 10:00:00 +0800\"/>\n"
               " <Me HKCharacteristicTypeIdentifierDateOfBirth=\"\"/>\n" +
               body + "</HealthData>\n";
    }
};
