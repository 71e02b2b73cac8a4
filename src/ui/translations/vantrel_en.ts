<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>CoreTexts</name>
    <message>
        <source>Warning</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Attention!</source>
        <translation>Attention!</translation>
    </message>
    <message>
        <source>No answer from device</source>
        <translation>No answer from device</translation>
    </message>
    <message>
        <source>Reading...</source>
        <translation>Reading...</translation>
    </message>
    <message>
        <source>Writing...</source>
        <translation>Writing...</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Failed: %1</source>
        <translation>Failed: %1</translation>
    </message>
    <message>
        <source>The workbook &lt;%1&gt; cannot be opened: %2. The list starts empty; the workbook is left as it is.</source>
        <translation>The workbook &lt;%1&gt; cannot be opened: %2. The list starts empty; the workbook is left as it is.</translation>
    </message>
    <message>
        <source>The journal &lt;%1&gt; was not rewritten: %2. It holds what it held before.</source>
        <translation>The journal &lt;%1&gt; was not rewritten: %2. It holds what it held before.</translation>
    </message>
    <message>
        <source>The workbook &lt;%1&gt; was not rewritten: %2. It holds what it held before.</source>
        <translation>The workbook &lt;%1&gt; was not rewritten: %2. It holds what it held before.</translation>
    </message>
    <message>
        <source>File &lt;%1&gt; in use, close it ...</source>
        <translation>File &lt;%1&gt; in use, close it ...</translation>
    </message>
    <message>
        <source>The result was not recorded: the journal &lt;%1&gt; cannot be opened (%2).</source>
        <translation>The result was not recorded: the journal &lt;%1&gt; cannot be opened (%2).</translation>
    </message>
    <message>
        <source>The result is in the list only: not in the workbook &lt;%1&gt; (%2), not in the journal &lt;%3&gt; (%4).</source>
        <translation>The result is in the list only: not in the workbook &lt;%1&gt; (%2), not in the journal &lt;%3&gt; (%4).</translation>
    </message>
    <message>
        <source>The result is in the list and in the journal &lt;%1&gt; but not in the workbook &lt;%2&gt;: %3.</source>
        <translation>The result is in the list and in the journal &lt;%1&gt; but not in the workbook &lt;%2&gt;: %3.</translation>
    </message>
    <message>
        <source>The result is in the list and in the workbook &lt;%1&gt; but not in the journal &lt;%2&gt;: %3.</source>
        <translation>The result is in the list and in the workbook &lt;%1&gt; but not in the journal &lt;%2&gt;: %3.</translation>
    </message>
    <message>
        <source>COM-port</source>
        <translation>COM-port</translation>
    </message>
    <message>
        <source>ID program</source>
        <translation>ID program</translation>
    </message>
    <message>
        <source>ID device</source>
        <translation>ID device</translation>
    </message>
    <message>
        <source>Program Ver.</source>
        <translation>Program Ver.</translation>
    </message>
    <message>
        <source>Date/Ser.Num</source>
        <translation>Date/Ser.Num</translation>
    </message>
    <message>
        <source>Time/Date</source>
        <translation>Time/Date</translation>
    </message>
    <message>
        <source>Name/Load cnt</source>
        <translation>Name/Load cnt</translation>
    </message>
    <message>
        <source>RON1</source>
        <translation>RON1</translation>
    </message>
    <message>
        <source>RON2</source>
        <translation>RON2</translation>
    </message>
    <message>
        <source>MON1</source>
        <translation>MON1</translation>
    </message>
    <message>
        <source>MON2</source>
        <translation>MON2</translation>
    </message>
    <message>
        <source>AKI</source>
        <translation>AKI</translation>
    </message>
    <message>
        <source>ON+</source>
        <translation>ON+</translation>
    </message>
    <message>
        <source>Cet.</source>
        <translation>Cet.</translation>
    </message>
    <message>
        <source>T° Freezing</source>
        <translation>T° Freezing</translation>
    </message>
    <message>
        <source>CET Type</source>
        <translation>CET Type</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>% Clarity</source>
        <translation>% Clarity</translation>
    </message>
    <message>
        <source>Epsilon</source>
        <translation>Epsilon</translation>
    </message>
    <message>
        <source>Temp</source>
        <translation>Temp</translation>
    </message>
    <message>
        <source>ALK</source>
        <translation>ALK</translation>
    </message>
    <message>
        <source>Oil Manufacturer</source>
        <translation>Oil Manufacturer</translation>
    </message>
    <message>
        <source>tangent d. </source>
        <translation>tangent d. </translation>
    </message>
    <message>
        <source>Voltage kv</source>
        <translation>Voltage kv</translation>
    </message>
    <message>
        <source>Where</source>
        <translation>Where</translation>
    </message>
    <message>
        <source>Product</source>
        <translation>Product</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>Mode</source>
        <translation>Mode</translation>
    </message>
    <message>
        <source>Cet</source>
        <translation>Cet</translation>
    </message>
    <message>
        <source>T_Freez</source>
        <translation>T_Freez</translation>
    </message>
    <message>
        <source>%/Pur</source>
        <translation>%/Pur</translation>
    </message>
    <message>
        <source>Eps</source>
        <translation>Eps</translation>
    </message>
    <message>
        <source>Sens</source>
        <translation>Sens</translation>
    </message>
    <message>
        <source>ON</source>
        <translation>ON</translation>
    </message>
    <message>
        <source>Typ/AKI</source>
        <translation>Typ/AKI</translation>
    </message>
    <message>
        <source>Alk/Pol</source>
        <translation>Alk/Pol</translation>
    </message>
    <message>
        <source>Tga</source>
        <translation>Tga</translation>
    </message>
    <message>
        <source>VBr</source>
        <translation>VBr</translation>
    </message>
    <message>
        <source>Place of sampling</source>
        <translation>Place of sampling</translation>
    </message>
    <message>
        <source>Product of the sample</source>
        <translation>Product of the sample</translation>
    </message>
    <message>
        <source>Time of the result</source>
        <translation>Time of the result</translation>
    </message>
    <message>
        <source>Measuring mode</source>
        <translation>Measuring mode</translation>
    </message>
    <message>
        <source>Research octane number</source>
        <translation>Research octane number</translation>
    </message>
    <message>
        <source>Research octane number, second model</source>
        <translation>Research octane number, second model</translation>
    </message>
    <message>
        <source>Motor octane number</source>
        <translation>Motor octane number</translation>
    </message>
    <message>
        <source>Motor octane number, second model</source>
        <translation>Motor octane number, second model</translation>
    </message>
    <message>
        <source>Sample temperature, °C</source>
        <translation>Sample temperature, °C</translation>
    </message>
    <message>
        <source>Cetane number</source>
        <translation>Cetane number</translation>
    </message>
    <message>
        <source>Freezing temperature, °C</source>
        <translation>Freezing temperature, °C</translation>
    </message>
    <message>
        <source>Additive or kerosene content, %, or clarity</source>
        <translation>Additive or kerosene content, %, or clarity</translation>
    </message>
    <message>
        <source>Dielectric permittivity</source>
        <translation>Dielectric permittivity</translation>
    </message>
    <message>
        <source>Sensor</source>
        <translation>Sensor</translation>
    </message>
    <message>
        <source>Coefficient K or water cut Kw</source>
        <translation>Coefficient K or water cut Kw</translation>
    </message>
    <message>
        <source>Selected oil manufacturer</source>
        <translation>Selected oil manufacturer</translation>
    </message>
    <message>
        <source>Octane number increment</source>
        <translation>Octane number increment</translation>
    </message>
    <message>
        <source>P or breakdown time</source>
        <translation>P or breakdown time</translation>
    </message>
    <message>
        <source>Type of diesel fuel, or the mean of research and motor octane numbers (AKI)</source>
        <translation>Type of diesel fuel, or the mean of research and motor octane numbers (AKI)</translation>
    </message>
    <message>
        <source>Base number or polarity of the oil</source>
        <translation>Base number or polarity of the oil</translation>
    </message>
    <message>
        <source>Dielectric loss tangent</source>
        <translation>Dielectric loss tangent</translation>
    </message>
    <message>
        <source>Breakdown voltage, kV</source>
        <translation>Breakdown voltage, kV</translation>
    </message>
    <message>
        <source>OK; warning: %1</source>
        <translation>OK; warning: %1</translation>
    </message>
    <message>
        <source>Cancelled: nothing was written</source>
        <translation>Cancelled: nothing was written</translation>
    </message>
    <message>
        <source>New tables 
%1
 will write into device%2</source>
        <translation>New tables 
%1
 will write into device%2</translation>
    </message>
    <message>
        <source>The result was not recorded: %1.</source>
        <translation>The result was not recorded: %1.</translation>
    </message>
    <message>
        <source>The result is deleted from the list only: %1. The files hold what they held before.</source>
        <translation>The result is deleted from the list only: %1. The files hold what they held before.</translation>
    </message>
    <message>
        <source>The first correction value is not a number. Type a decimal number such as 72.9 or 72,9; nothing was changed.</source>
        <translation>The first correction value is not a number. Type a decimal number such as 72.9 or 72,9; nothing was changed.</translation>
    </message>
    <message>
        <source>The second correction value is not a number. Type a decimal number such as 72.9 or 72,9; nothing was changed.</source>
        <translation>The second correction value is not a number. Type a decimal number such as 72.9 or 72,9; nothing was changed.</translation>
    </message>
    <message>
        <source>Nothing recorded: no result has come from the instrument yet.</source>
        <translation>Nothing recorded: no result has come from the instrument yet.</translation>
    </message>
    <message>
        <source>Nothing recorded: the last result was measured in another mode. Wait for a result of the selected mode.</source>
        <translation>Nothing recorded: the last result was measured in another mode. Wait for a result of the selected mode.</translation>
    </message>
    <message>
        <source>Nothing recorded: the last result came before the instrument was lost. Wait for a new result.</source>
        <translation>Nothing recorded: the last result came before the instrument was lost. Wait for a new result.</translation>
    </message>
    <message>
        <source>This result has been recorded already. Record it once more?</source>
        <translation>This result has been recorded already. Record it once more?</translation>
    </message>
    <message>
        <source>permission denied — add your user to the group dialout and log in again</source>
        <translation type="vanished">permission denied — add your user to the group dialout and log in again</translation>
    </message>
    <message>
        <source>busy — another program uses it</source>
        <translation type="vanished">busy — another program uses it</translation>
    </message>
    <message>
        <source>not present</source>
        <translation type="vanished">not present</translation>
    </message>
    <message>
        <source>not a serial device</source>
        <translation type="vanished">not a serial device</translation>
    </message>
    <message>
        <source>The result is not deleted: %1.</source>
        <translation>The result is not deleted: %1.</translation>
    </message>
    <message>
        <source>%1: permission denied — add your user to the group dialout and log in again</source>
        <translation>%1: permission denied — add your user to the group dialout and log in again</translation>
    </message>
    <message>
        <source>%1: busy — another program uses it</source>
        <translation type="vanished">%1: busy — another program uses it</translation>
    </message>
    <message>
        <source>%1: not present</source>
        <translation>%1: not present</translation>
    </message>
    <message>
        <source>%1: not a serial device</source>
        <translation>%1: not a serial device</translation>
    </message>
    <message>
        <source>%1: no answer</source>
        <translation>%1: no answer</translation>
    </message>
    <message>
        <source>%1 within %2 of %3</source>
        <translation>%1 within %2 of %3</translation>
    </message>
    <message>
        <source>no product given</source>
        <translation>no product given</translation>
    </message>
    <message>
        <source>no specification for &quot;%1&quot;</source>
        <translation>no specification for &quot;%1&quot;</translation>
    </message>
    <message>
        <source>&quot;%1&quot; has no limits</source>
        <translation>&quot;%1&quot; has no limits</translation>
    </message>
    <message>
        <source>the mode measures none of %1</source>
        <translation>the mode measures none of %1</translation>
    </message>
    <message>
        <source>S (summer) </source>
        <translation>S (summer) </translation>
    </message>
    <message>
        <source>W (winter) </source>
        <translation>W (winter) </translation>
    </message>
    <message>
        <source>A (arctic) </source>
        <translation>A (arctic) </translation>
    </message>
    <message>
        <source>Cancelled</source>
        <translation>Cancelled</translation>
    </message>
    <message>
        <source>%1: in use by another program</source>
        <translation>%1: in use by another program</translation>
    </message>
</context>
<context>
    <name>RememberedState</name>
    <message>
        <source>&amp;Language</source>
        <translation>&amp;Language</translation>
    </message>
    <message>
        <source>As the desktop</source>
        <translation>As the desktop</translation>
    </message>
</context>
<context>
    <name>ToolTips</name>
    <message>
        <source>Correct the instrument&apos;s readings against reference values; live measuring stops while it is on</source>
        <translation>Correct the instrument&apos;s readings against reference values; live measuring stops while it is on</translation>
    </message>
    <message>
        <source>Write the corrected values into the instrument</source>
        <translation>Write the corrected values into the instrument</translation>
    </message>
    <message>
        <source>Remove the correction of this mode from the instrument</source>
        <translation>Remove the correction of this mode from the instrument</translation>
    </message>
    <message>
        <source>Place of sampling, at most 15 characters</source>
        <translation>Place of sampling, at most 15 characters</translation>
    </message>
    <message>
        <source>Product of the sample, at most 15 characters</source>
        <translation>Product of the sample, at most 15 characters</translation>
    </message>
    <message>
        <source>Record the shown result with place and product in the results list, the day&apos;s workbook and the day&apos;s journal</source>
        <translation>Record the shown result with place and product in the results list, the day&apos;s workbook and the day&apos;s journal</translation>
    </message>
    <message>
        <source>Delete the selected row from the results list and the day&apos;s workbook</source>
        <translation>Delete the selected row from the results list and the day&apos;s workbook</translation>
    </message>
    <message>
        <source>Read the results stored in the instrument into the results list and the day&apos;s workbook</source>
        <translation>Read the results stored in the instrument into the results list and the day&apos;s workbook</translation>
    </message>
    <message>
        <source>Read the information strings of the instrument&apos;s program</source>
        <translation>Read the information strings of the instrument&apos;s program</translation>
    </message>
    <message>
        <source>Read the information strings of the instrument&apos;s boot loader (the instrument switches to it and back)</source>
        <translation>Read the information strings of the instrument&apos;s boot loader (the instrument switches to it and back)</translation>
    </message>
    <message>
        <source>Not available in this program</source>
        <translation>Not available in this program</translation>
    </message>
    <message>
        <source>Choose the table file to write into the instrument</source>
        <translation>Choose the table file to write into the instrument</translation>
    </message>
    <message>
        <source>Save every table of the instrument into the table backup file</source>
        <translation>Save every table of the instrument into the table backup file</translation>
    </message>
    <message>
        <source>Write the chosen table file into the instrument, after a question; it replaces the instrument&apos;s calibration</source>
        <translation>Write the chosen table file into the instrument, after a question; it replaces the instrument&apos;s calibration</translation>
    </message>
    <message>
        <source>Read the instrument&apos;s clock</source>
        <translation>Read the instrument&apos;s clock</translation>
    </message>
    <message>
        <source>Set the instrument&apos;s clock to this computer&apos;s time</source>
        <translation>Set the instrument&apos;s clock to this computer&apos;s time</translation>
    </message>
    <message>
        <source>Open the user manual (F1)</source>
        <translation>Open the user manual (F1)</translation>
    </message>
    <message>
        <source>Open this site in the web browser</source>
        <translation>Open this site in the web browser</translation>
    </message>
</context>
<context>
    <name>UserSettings</name>
    <message>
        <source>The settings file %1 could not be read. It was kept as %2 and the default settings are used.</source>
        <translation>The settings file %1 could not be read. It was kept as %2 and the default settings are used.</translation>
    </message>
    <message>
        <source>The settings file %1 could not be read and was replaced by the default settings.</source>
        <translation>The settings file %1 could not be read and was replaced by the default settings.</translation>
    </message>
</context>
<context>
    <name>vantrel::CAboutDlg</name>
    <message>
        <source>Build %1</source>
        <translation>Build %1</translation>
    </message>
    <message>
        <source>About Vantrel</source>
        <translation>About Vantrel</translation>
    </message>
    <message>
        <source>Vantrel Version 1.1</source>
        <translation type="vanished">Vantrel Version 1.1</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Vantrel Version %1</source>
        <translation>Vantrel Version %1</translation>
    </message>
</context>
<context>
    <name>vantrel::CDlg1</name>
    <message>
        <source>Tbl (*.hex);;All files (*)</source>
        <translation>Tbl (*.hex);;All files (*)</translation>
    </message>
    <message>
        <source>Comport parameters</source>
        <translation>Comport parameters</translation>
    </message>
    <message>
        <source>Firmware parameters</source>
        <translation>Firmware parameters</translation>
    </message>
    <message>
        <source>Prg.Info</source>
        <translation>Prg.Info</translation>
    </message>
    <message>
        <source>Boot Info</source>
        <translation>Boot Info</translation>
    </message>
    <message>
        <source>Update microcode</source>
        <translation>Update microcode</translation>
    </message>
    <message>
        <source>&amp;Browse</source>
        <translation>&amp;Browse</translation>
    </message>
    <message>
        <source>&amp;Update</source>
        <translation>&amp;Update</translation>
    </message>
    <message>
        <source>State</source>
        <translation>State</translation>
    </message>
    <message>
        <source>Update tables</source>
        <translation>Update tables</translation>
    </message>
    <message>
        <source>B&amp;rowse</source>
        <translation>B&amp;rowse</translation>
    </message>
    <message>
        <source>Upload</source>
        <translation>Upload</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>Tbl *.hex</source>
        <translation>Tbl *.hex</translation>
    </message>
    <message>
        <source>Upload table from device</source>
        <translation>Upload table from device</translation>
    </message>
    <message>
        <source>Download table into device</source>
        <translation>Download table into device</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>Get Time</source>
        <translation>Get Time</translation>
    </message>
    <message>
        <source>Sinchro</source>
        <translation>Sinchro</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Automatic</source>
        <translation>Automatic</translation>
    </message>
    <message>
        <source>Automatic finds the instrument among the USB serial ports; or type or pick the device path of its port.</source>
        <translation>Automatic finds the instrument among the USB serial ports; or type or pick the device path of its port.</translation>
    </message>
    <message>
        <source>Port:</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>Reading the program information...</source>
        <translation>Reading the program information...</translation>
    </message>
    <message>
        <source>Reading the boot loader information...</source>
        <translation>Reading the boot loader information...</translation>
    </message>
    <message>
        <source>Reading the clock...</source>
        <translation>Reading the clock...</translation>
    </message>
    <message>
        <source>Setting the clock...</source>
        <translation>Setting the clock...</translation>
    </message>
    <message>
        <source>Saving the instrument&apos;s tables...</source>
        <translation>Saving the instrument&apos;s tables...</translation>
    </message>
    <message>
        <source>Tables saved to %1</source>
        <translation>Tables saved to %1</translation>
    </message>
    <message>
        <source>Cancelled: %1 is as it was before.</source>
        <translation>Cancelled: %1 is as it was before.</translation>
    </message>
    <message>
        <source>Not saved: %1 is as it was before.</source>
        <translation>Not saved: %1 is as it was before.</translation>
    </message>
    <message>
        <source>Writing the tables into the instrument...</source>
        <translation>Writing the tables into the instrument...</translation>
    </message>
    <message>
        <source>Data folder</source>
        <translation>Data folder</translation>
    </message>
    <message>
        <source>Restore the backup made before the last download</source>
        <translation>Restore the backup made before the last download</translation>
    </message>
    <message>
        <source>Protocols and products</source>
        <translation>Protocols and products</translation>
    </message>
    <message>
        <source>Edit products...</source>
        <translation>Edit products...</translation>
    </message>
    <message>
        <source>Open the product catalogue in the desktop&apos;s editor</source>
        <translation>Open the product catalogue in the desktop&apos;s editor</translation>
    </message>
    <message>
        <source>Reload</source>
        <translation>Reload</translation>
    </message>
    <message>
        <source>Read the product catalogue again after editing it</source>
        <translation>Read the product catalogue again after editing it</translation>
    </message>
    <message>
        <source>Organisation</source>
        <translation>Organisation</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>Products</source>
        <translation>Products</translation>
    </message>
    <message>
        <source>No editor opened %1: open it with a text editor, then press Reload.</source>
        <translation>No editor opened %1: open it with a text editor, then press Reload.</translation>
    </message>
    <message>
        <source>Writes %1 back into the instrument</source>
        <translation>Writes %1 back into the instrument</translation>
    </message>
    <message>
        <source>No backup has been made before a download yet.</source>
        <translation>No backup has been made before a download yet.</translation>
    </message>
    <message>
        <source>Tables saved to %1; the previous backup was kept as %2</source>
        <translation>Tables saved to %1; the previous backup was kept as %2</translation>
    </message>
    <message>
        <source>Restoring the backup made before the last download...</source>
        <translation>Restoring the backup made before the last download...</translation>
    </message>
    <message>
        <source>The instrument&apos;s tables before this download were saved to %1</source>
        <translation>The instrument&apos;s tables before this download were saved to %1</translation>
    </message>
    <message>
        <source>Waiting for your answer</source>
        <translation>Waiting for your answer</translation>
    </message>
</context>
<context>
    <name>vantrel::CDlg2</name>
    <message>
        <source>First value -0.1</source>
        <translation>First value -0.1</translation>
    </message>
    <message>
        <source>First value +0.1</source>
        <translation>First value +0.1</translation>
    </message>
    <message>
        <source>Second value -0.1</source>
        <translation>Second value -0.1</translation>
    </message>
    <message>
        <source>Second value +0.1</source>
        <translation>Second value +0.1</translation>
    </message>
    <message>
        <source>Both values -x/500</source>
        <translation>Both values -x/500</translation>
    </message>
    <message>
        <source>Both values +x/500</source>
        <translation>Both values +x/500</translation>
    </message>
    <message>
        <source>Mode</source>
        <translation>Mode</translation>
    </message>
    <message>
        <source>Measuring data</source>
        <translation>Measuring data</translation>
    </message>
    <message>
        <source>T°C</source>
        <translation>T°C</translation>
    </message>
    <message>
        <source>Control</source>
        <translation>Control</translation>
    </message>
    <message>
        <source>CORRECTION</source>
        <translation>CORRECTION</translation>
    </message>
    <message>
        <source>Input parameters</source>
        <translation>Input parameters</translation>
    </message>
    <message>
        <source>Set</source>
        <translation>Set</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>Save Measuring data</source>
        <translation>Save Measuring data</translation>
    </message>
    <message>
        <source>Add and Save</source>
        <translation>Add and Save</translation>
    </message>
    <message>
        <source>Delete Item</source>
        <translation>Delete Item</translation>
    </message>
    <message>
        <source>Items from dev.</source>
        <translation>Items from dev.</translation>
    </message>
    <message>
        <source>Where</source>
        <translation>Where</translation>
    </message>
    <message>
        <source>Product</source>
        <translation>Product</translation>
    </message>
    <message>
        <source>Files: &lt;a href=&quot;%1&quot;&gt;%2&lt;/a&gt;</source>
        <translation>Files: &lt;a href=&quot;%1&quot;&gt;%2&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Open the folder of the day&apos;s workbook and journal</source>
        <translation>Open the folder of the day&apos;s workbook and journal</translation>
    </message>
    <message>
        <source>Reading the instrument&apos;s modes...</source>
        <translation>Reading the instrument&apos;s modes...</translation>
    </message>
    <message>
        <source>Setting the mode...</source>
        <translation>Setting the mode...</translation>
    </message>
    <message>
        <source>Result of %1; the instrument that sent it is not connected now.</source>
        <translation>Result of %1; the instrument that sent it is not connected now.</translation>
    </message>
    <message>
        <source>Reading the correction...</source>
        <translation>Reading the correction...</translation>
    </message>
    <message>
        <source>Leaving correction...</source>
        <translation>Leaving correction...</translation>
    </message>
    <message>
        <source>Writing the correction...</source>
        <translation>Writing the correction...</translation>
    </message>
    <message>
        <source>Correction written: row %1 of table %2.</source>
        <translation>Correction written: row %1 of table %2.</translation>
    </message>
    <message>
        <source>Correction NOT written: the instrument did not answer.</source>
        <translation>Correction NOT written: the instrument did not answer.</translation>
    </message>
    <message>
        <source>Correction NOT written: the instrument refused it.</source>
        <translation>Correction NOT written: the instrument refused it.</translation>
    </message>
    <message>
        <source>Resetting the correction...</source>
        <translation>Resetting the correction...</translation>
    </message>
    <message>
        <source>Correction reset: row %1 of table %2 holds zeros.</source>
        <translation>Correction reset: row %1 of table %2 holds zeros.</translation>
    </message>
    <message>
        <source>Correction NOT reset: the instrument did not answer.</source>
        <translation>Correction NOT reset: the instrument did not answer.</translation>
    </message>
    <message>
        <source>Correction NOT reset: the instrument refused it.</source>
        <translation>Correction NOT reset: the instrument refused it.</translation>
    </message>
    <message>
        <source>Attention!</source>
        <translation>Attention!</translation>
    </message>
    <message>
        <source>Recording the result...</source>
        <translation>Recording the result...</translation>
    </message>
    <message>
        <source>Reading the results kept in the instrument...</source>
        <translation>Reading the results kept in the instrument...</translation>
    </message>
    <message>
        <source>Items from dev.: %1 of the instrument&apos;s rows did not answer and are not in the list.</source>
        <translation>Items from dev.: %1 of the instrument&apos;s rows did not answer and are not in the list.</translation>
    </message>
    <message>
        <source>Nothing written: the correction needs a result of the selected mode from the connected instrument.</source>
        <translation>Nothing written: the correction needs a result of the selected mode from the connected instrument.</translation>
    </message>
    <message>
        <source>Items from dev. cancelled: nothing was added.</source>
        <translation>Items from dev. cancelled: nothing was added.</translation>
    </message>
    <message>
        <source>Results with one sample id form a sample in the history: its statistics and protocol of analysis</source>
        <translation>Results with one sample id form a sample in the history: its statistics and protocol of analysis</translation>
    </message>
    <message>
        <source>New</source>
        <translation>New</translation>
    </message>
    <message>
        <source>Suggest the day&apos;s next sample id</source>
        <translation>Suggest the day&apos;s next sample id</translation>
    </message>
    <message>
        <source>Sample</source>
        <translation>Sample</translation>
    </message>
    <message>
        <source>Operator</source>
        <translation>Operator</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>the product catalogue cannot be read: %1</source>
        <translation>the product catalogue cannot be read: %1</translation>
    </message>
    <message>
        <source>Result of %1</source>
        <translation>Result of %1</translation>
    </message>
    <message>
        <source>Correction mode needs a connected instrument.</source>
        <translation>Correction mode needs a connected instrument.</translation>
    </message>
    <message>
        <source>Correction mode not entered: the instrument did not send the correction of the selected mode.</source>
        <translation>Correction mode not entered: the instrument did not send the correction of the selected mode.</translation>
    </message>
    <message>
        <source>Recorded at %1 in %2</source>
        <translation>Recorded at %1 in %2</translation>
    </message>
    <message>
        <source>Recorded at %1 in the list only; %2 was not written</source>
        <translation>Recorded at %1 in the list only; %2 was not written</translation>
    </message>
    <message>
        <source>Reading the day&apos;s results...</source>
        <translation>Reading the day&apos;s results...</translation>
    </message>
    <message>
        <source>Deleting the result...</source>
        <translation>Deleting the result...</translation>
    </message>
    <message>
        <source>Writing the workbook...</source>
        <translation>Writing the workbook...</translation>
    </message>
    <message>
        <source>Result of %1; the instrument does not answer now.</source>
        <translation>Result of %1; the instrument does not answer now.</translation>
    </message>
    <message>
        <source>Delete the result of %1 (%2, %3) from the day&apos;s files? The history keeps it as withdrawn.</source>
        <translation>Delete the result of %1 (%2, %3) from the day&apos;s files? The history keeps it as withdrawn.</translation>
    </message>
    <message>
        <source>Deleted the result of %1</source>
        <translation>Deleted the result of %1</translation>
    </message>
    <message>
        <source>The sample %1 already has results of %2; this result is of %3. One sample is one product.

Record this result under the new sample id %4? Cancel records nothing.</source>
        <translation>The sample %1 already has results of %2; this result is of %3. One sample is one product.

Record this result under the new sample id %4? Cancel records nothing.</translation>
    </message>
    <message>
        <source>Not recorded: the sample %1 is of another product</source>
        <translation>Not recorded: the sample %1 is of another product</translation>
    </message>
    <message>
        <source>The results read are in the list only: the workbook was not written, and the history does not record them</source>
        <translation>The results read are in the list only: the workbook was not written, and the history does not record them</translation>
    </message>
    <message>
        <source>Undo: the result of %1 is not put back into the day&apos;s files (they are another day&apos;s now)</source>
        <translation>Undo: the result of %1 is not put back into the day&apos;s files (they are another day&apos;s now)</translation>
    </message>
    <message>
        <source>Putting the result back...</source>
        <translation>Putting the result back...</translation>
    </message>
    <message>
        <source>Undone: the result of %1 is back in the day&apos;s files</source>
        <translation>Undone: the result of %1 is back in the day&apos;s files</translation>
    </message>
    <message>
        <source>Undo: the result of %1 is not put back into the day&apos;s files</source>
        <translation>Undo: the result of %1 is not put back into the day&apos;s files</translation>
    </message>
</context>
<context>
    <name>vantrel::CDlg_Help_</name>
    <message>
        <source>Express-analysis laboratory of oil products quality</source>
        <translation>Express-analysis laboratory of oil products quality</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Help</translation>
    </message>
</context>
<context>
    <name>vantrel::CVantrelDlg</name>
    <message>
        <source>&amp;About Vantrel...</source>
        <translation>&amp;About Vantrel...</translation>
    </message>
    <message>
        <source>&amp;Window</source>
        <translation>&amp;Window</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>&amp;Close</translation>
    </message>
    <message>
        <source>Measuring</source>
        <translation>Measuring</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>?</source>
        <translation>?</translation>
    </message>
    <message>
        <source>Instrument connected</source>
        <translation>Instrument connected</translation>
    </message>
    <message>
        <source>No instrument connected</source>
        <translation>No instrument connected</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Correction mode</source>
        <translation>Correction mode</translation>
    </message>
    <message>
        <source>Connected to %1</source>
        <translation>Connected to %1</translation>
    </message>
    <message>
        <source>Searching for the instrument...</source>
        <translation>Searching for the instrument...</translation>
    </message>
    <message>
        <source>Attention!</source>
        <translation>Attention!</translation>
    </message>
    <message>
        <source>The tables are being written into the instrument and that cannot be stopped. Close the window when it has ended?</source>
        <translation>The tables are being written into the instrument and that cannot be stopped. Close the window when it has ended?</translation>
    </message>
    <message>
        <source>History</source>
        <translation>History</translation>
    </message>
    <message>
        <source>Read-only: %1; results are not recorded in this window.</source>
        <translation>Read-only: %1; results are not recorded in this window.</translation>
    </message>
    <message>
        <source>Connected to %1 — %2</source>
        <translation>Connected to %1 — %2</translation>
    </message>
    <message numerus="yes">
        <source>%n product(s) read.</source>
        <translation>
            <numerusform>%n product(s) read.</numerusform>
            <numerusform>%n product(s) read.</numerusform>
        </translation>
    </message>
    <message>
        <source>The catalogue cannot be read: %1. Results are not judged until it is mended.</source>
        <translation>The catalogue cannot be read: %1. Results are not judged until it is mended.</translation>
    </message>
    <message>
        <source>Not searching for the instrument: read-only window</source>
        <translation>Not searching for the instrument: read-only window</translation>
    </message>
    <message>
        <source>The sample, note, place or product typed on the measuring page is not recorded with any result. Close the window anyway?</source>
        <translation>The sample, note, place or product typed on the measuring page is not recorded with any result. Close the window anyway?</translation>
    </message>
    <message>
        <source>No answer from the instrument</source>
        <translation>No answer from the instrument</translation>
    </message>
    <message>
        <source>The instrument does not answer</source>
        <translation>The instrument does not answer</translation>
    </message>
    <message>
        <source>%1 d</source>
        <translation>%1 d</translation>
    </message>
    <message>
        <source>%1 h</source>
        <translation>%1 h</translation>
    </message>
    <message>
        <source>%1 min</source>
        <translation>%1 min</translation>
    </message>
    <message>
        <source>The instrument's clock is %1 ahead of the PC's.</source>
        <translation>The instrument's clock is %1 ahead of the PC's.</translation>
    </message>
    <message>
        <source>The instrument's clock is %1 behind the PC's.</source>
        <translation>The instrument's clock is %1 behind the PC's.</translation>
    </message>
    <message>
        <source>Set clock</source>
        <translation>Set clock</translation>
    </message>
    <message>
        <source>Setting the instrument's clock...</source>
        <translation>Setting the instrument's clock...</translation>
    </message>
    <message>
        <source>The instrument's clock is set to the PC's time.</source>
        <translation>The instrument's clock is set to the PC's time.</translation>
    </message>
    <message>
        <source>the instrument did not take the time</source>
        <translation>the instrument did not take the time</translation>
    </message>
    <message>
        <source>The clock was not set: %1.</source>
        <translation>The clock was not set: %1.</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Undo</translation>
    </message>
</context>
<context>
    <name>vantrel::DataFolderChoice</name>
    <message>
        <source>Change...</source>
        <translation>Change...</translation>
    </message>
    <message>
        <source>Choose the folder for the day&apos;s files, the lists and the table backup. The window keeps the folder it started with; the new one is used from the next start.</source>
        <translation>Choose the folder for the day&apos;s files, the lists and the table backup. The window keeps the folder it started with; the new one is used from the next start.</translation>
    </message>
    <message>
        <source>Data folder</source>
        <translation>Data folder</translation>
    </message>
    <message>
        <source>%1 cannot be the data folder: it is not a folder this program may write into. Nothing was changed.</source>
        <translation>%1 cannot be the data folder: it is not a folder this program may write into. Nothing was changed.</translation>
    </message>
    <message>
        <source>The settings file %1 could not be written; the choice holds only until the program ends.</source>
        <translation>The settings file %1 could not be written; the choice holds only until the program ends.</translation>
    </message>
    <message>
        <source>This run uses the folder given on the command line.</source>
        <translation>This run uses the folder given on the command line.</translation>
    </message>
    <message>
        <source>From the next start: %1 (this window keeps its folder until it closes).</source>
        <translation>From the next start: %1 (this window keeps its folder until it closes).</translation>
    </message>
</context>
<context>
    <name>vantrel::DatabaseChoice</name>
    <message>
        <source>SQLite file %1</source>
        <translation>SQLite file %1</translation>
    </message>
    <message>
        <source>History database</source>
        <translation>History database</translation>
    </message>
    <message>
        <source>Default: %1</source>
        <translation>Default: %1</translation>
    </message>
    <message>
        <source>Empty: the default SQLite file. Or the path of an SQLite file, or a PostgreSQL server: postgresql://user@host/database or postgresql:host=... dbname=... user=...
A password is never stored here: put it in libpq&apos;s password file ~/.pgpass (or the file PGPASSFILE names).
The environment variable VANTREL_DB, when set, wins over this field. Used from the next start.</source>
        <translation>Empty: the default SQLite file. Or the path of an SQLite file, or a PostgreSQL server: postgresql://user@host/database or postgresql:host=... dbname=... user=...
A password is never stored here: put it in libpq&apos;s password file ~/.pgpass (or the file PGPASSFILE names).
The environment variable VANTREL_DB, when set, wins over this field. Used from the next start.</translation>
    </message>
    <message>
        <source>In use: %1</source>
        <translation>In use: %1</translation>
    </message>
    <message>
        <source>VANTREL_DB is set: it wins over this field.</source>
        <translation>VANTREL_DB is set: it wins over this field.</translation>
    </message>
    <message>
        <source>Connection:</source>
        <translation>Connection:</translation>
    </message>
    <message>
        <source>The password was left out: put it in libpq&apos;s password file ~/.pgpass (or the file PGPASSFILE names).</source>
        <translation>The password was left out: put it in libpq&apos;s password file ~/.pgpass (or the file PGPASSFILE names).</translation>
    </message>
    <message>
        <source>From the next start: %1</source>
        <translation>From the next start: %1</translation>
    </message>
    <message>
        <source>From the next start without VANTREL_DB: %1</source>
        <translation>From the next start without VANTREL_DB: %1</translation>
    </message>
    <message>
        <source>The settings file %1 could not be written; the choice holds only until the program ends.</source>
        <translation>The settings file %1 could not be written; the choice holds only until the program ends.</translation>
    </message>
</context>
<context>
    <name>vantrel::HelpWindow</name>
    <message>
        <source>Vantrel user manual</source>
        <translation>Vantrel user manual</translation>
    </message>
    <message>
        <source>&amp;Back</source>
        <translation>&amp;Back</translation>
    </message>
    <message>
        <source>&amp;Forward</source>
        <translation>&amp;Forward</translation>
    </message>
    <message>
        <source>&amp;Contents</source>
        <translation>&amp;Contents</translation>
    </message>
    <message>
        <source>Back to the previous place in the manual</source>
        <translation>Back to the previous place in the manual</translation>
    </message>
    <message>
        <source>Forward again</source>
        <translation>Forward again</translation>
    </message>
    <message>
        <source>The start of the manual with its contents</source>
        <translation>The start of the manual with its contents</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>manual_en.html</source>
        <extracomment>The manual&apos;s file in the program&apos;s resources: manual_en.html or manual_ru.html.</extracomment>
        <translation>manual_en.html</translation>
    </message>
</context>
<context>
    <name>vantrel::HistoryPage</name>
    <message>
        <source>any place</source>
        <translation>any place</translation>
    </message>
    <message>
        <source>any product</source>
        <translation>any product</translation>
    </message>
    <message>
        <source>any instrument</source>
        <translation>any instrument</translation>
    </message>
    <message>
        <source>text in place, product, sample, operator, note</source>
        <translation>text in place, product, sample, operator, note</translation>
    </message>
    <message>
        <source>any mode</source>
        <translation>any mode</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>Export CSV...</source>
        <translation>Export CSV...</translation>
    </message>
    <message>
        <source>Import folder...</source>
        <translation>Import folder...</translation>
    </message>
    <message>
        <source>From</source>
        <translation>From</translation>
    </message>
    <message>
        <source>To</source>
        <translation>To</translation>
    </message>
    <message>
        <source>Place</source>
        <translation>Place</translation>
    </message>
    <message>
        <source>Product</source>
        <translation>Product</translation>
    </message>
    <message>
        <source>Mode</source>
        <translation>Mode</translation>
    </message>
    <message>
        <source>Instrument</source>
        <translation>Instrument</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>Where</source>
        <translation>Where</translation>
    </message>
    <message>
        <source>Chart of</source>
        <translation>Chart of</translation>
    </message>
    <message>
        <source>History: %1</source>
        <translation>History: %1</translation>
    </message>
    <message>
        <source>Send now</source>
        <translation>Send now</translation>
    </message>
    <message>
        <source>Record the results waiting for this database in it</source>
        <translation>Record the results waiting for this database in it</translation>
    </message>
    <message>
        <source>History: recorded in %1</source>
        <translation>History: recorded in %1</translation>
    </message>
    <message>
        <source>%1 results waiting for %2</source>
        <translation>%1 results waiting for %2</translation>
    </message>
    <message>
        <source>History: not recorded in %1: %2</source>
        <translation>History: not recorded in %1: %2</translation>
    </message>
    <message>
        <source>%1 results sent; %2 still waiting</source>
        <translation>%1 results sent; %2 still waiting</translation>
    </message>
    <message>
        <source>%1 results sent to %2</source>
        <translation>%1 results sent to %2</translation>
    </message>
    <message>
        <source>yes</source>
        <translation>yes</translation>
    </message>
    <message>
        <source>no</source>
        <translation>no</translation>
    </message>
    <message numerus="yes">
        <source>%n result(s)</source>
        <translation>
            <numerusform>%n result</numerusform>
            <numerusform>%n results</numerusform>
        </translation>
    </message>
    <message>
        <source>No values to chart</source>
        <translation>No values to chart</translation>
    </message>
    <message>
        <source>Export CSV</source>
        <translation>Export CSV</translation>
    </message>
    <message>
        <source>CSV files (*.csv)</source>
        <translation>CSV files (*.csv)</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>%1 results written to %2</source>
        <translation>%1 results written to %2</translation>
    </message>
    <message>
        <source>Import daily files</source>
        <translation>Import daily files</translation>
    </message>
    <message>
        <source>Importing %1 ...</source>
        <translation>Importing %1 ...</translation>
    </message>
    <message>
        <source>%1 files: %2 new, %3 already present, %4 unreadable</source>
        <translation>%1 files: %2 new, %3 already present, %4 unreadable</translation>
    </message>
    <message>
        <source>%1 workbook rows differ from the history's results (changed after saving) and were not added:</source>
        <translation>%1 workbook rows differ from the history's results (changed after saving) and were not added:</translation>
    </message>
    <message>
        <source>%1 &quot;%2&quot; (history &quot;%3&quot;)</source>
        <translation>%1 &quot;%2&quot; (history &quot;%3&quot;)</translation>
    </message>
    <message>
        <source>%1 row %2, result %3: %4</source>
        <translation>%1 row %2, result %3: %4</translation>
    </message>
    <message>
        <source> row %1</source>
        <translation> row %1</translation>
    </message>
    <message>
        <source>Import</source>
        <translation>Import</translation>
    </message>
    <message>
        <source>History not reached; the result waits: %1</source>
        <translation>History not reached; the result waits: %1</translation>
    </message>
    <message>
        <source>History not reached; the result is only in the daily files: %1</source>
        <translation>History not reached; the result is only in the daily files: %1</translation>
    </message>
    <message>
        <source>Sample</source>
        <translation>Sample</translation>
    </message>
    <message>
        <source>Operator</source>
        <translation>Operator</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>Correction</source>
        <translation>Correction</translation>
    </message>
    <message>
        <source>Origin</source>
        <translation>Origin</translation>
    </message>
    <message>
        <source>pass</source>
        <translation>pass</translation>
    </message>
    <message>
        <source>borderline</source>
        <translation>borderline</translation>
    </message>
    <message>
        <source>fail</source>
        <translation>fail</translation>
    </message>
    <message>
        <source>not judged</source>
        <translation>not judged</translation>
    </message>
    <message>
        <source>any verdict</source>
        <translation>any verdict</translation>
    </message>
    <message>
        <source>Verdict</source>
        <translation>Verdict</translation>
    </message>
    <message>
        <source>Quantity</source>
        <translation>Quantity</translation>
    </message>
    <message>
        <source>n</source>
        <translation>n</translation>
    </message>
    <message>
        <source>Mean</source>
        <translation>Mean</translation>
    </message>
    <message>
        <source>SD</source>
        <translation>SD</translation>
    </message>
    <message>
        <source>Range</source>
        <translation>Range</translation>
    </message>
    <message>
        <source>Repeatability limit</source>
        <translation>Repeatability limit</translation>
    </message>
    <message>
        <source>Repeatability</source>
        <translation>Repeatability</translation>
    </message>
    <message>
        <source>Select results of one sample to see its statistics.</source>
        <translation>Select results of one sample to see its statistics.</translation>
    </message>
    <message>
        <source>Protocol...</source>
        <translation>Protocol...</translation>
    </message>
    <message>
        <source>The protocol of analysis (PDF) of the selected results of one sample</source>
        <translation>The protocol of analysis (PDF) of the selected results of one sample</translation>
    </message>
    <message>
        <source>Chart</source>
        <translation>Chart</translation>
    </message>
    <message>
        <source>Sample statistics</source>
        <translation>Sample statistics</translation>
    </message>
    <message>
        <source>Corrections</source>
        <translation>Corrections</translation>
    </message>
    <message>
        <source>not judged: the product catalogue cannot be read</source>
        <translation>not judged: the product catalogue cannot be read</translation>
    </message>
    <message numerus="yes">
        <source>Sample %1: %n result(s)</source>
        <translation>
            <numerusform>Sample %1: %n result(s)</numerusform>
            <numerusform>Sample %1: %n result(s)</numerusform>
        </translation>
    </message>
    <message>
        <source>EXCEEDED: the repeats disagree</source>
        <translation>EXCEEDED: the repeats disagree</translation>
    </message>
    <message>
        <source>within</source>
        <translation>within</translation>
    </message>
    <message>
        <source>The product catalogue cannot be read: %1</source>
        <translation>The product catalogue cannot be read: %1</translation>
    </message>
    <message>
        <source>Protocol</source>
        <translation>Protocol</translation>
    </message>
    <message>
        <source>Protocol of analysis</source>
        <translation>Protocol of analysis</translation>
    </message>
    <message>
        <source>PDF (*.pdf)</source>
        <translation>PDF (*.pdf)</translation>
    </message>
    <message>
        <source>Protocol written to %1</source>
        <translation>Protocol written to %1</translation>
    </message>
    <message>
        <source>The correction was written but not logged: %1</source>
        <translation>The correction was written but not logged: %1</translation>
    </message>
    <message>
        <source>the history has it</source>
        <translation>the history has it</translation>
    </message>
    <message>
        <source>Print...</source>
        <translation>Print...</translation>
    </message>
    <message>
        <source>Print the protocol of analysis of the selected results, with a preview</source>
        <translation>Print the protocol of analysis of the selected results, with a preview</translation>
    </message>
    <message>
        <source>Print the protocol of analysis</source>
        <translation>Print the protocol of analysis</translation>
    </message>
    <message>
        <source>The printer could not be used.</source>
        <translation>The printer could not be used.</translation>
    </message>
    <message>
        <source>Protocols</source>
        <translation>Protocols</translation>
    </message>
    <message>
        <source>The protocol is written, but the history could not keep it: %1</source>
        <translation>The protocol is written, but the history could not keep it: %1</translation>
    </message>
    <message>
        <source>Stopping the import...</source>
        <translation>Stopping the import...</translation>
    </message>
    <message>
        <source>Stop import</source>
        <translation>Stop import</translation>
    </message>
    <message>
        <source>Importing %1 (%2 of %3 files)...</source>
        <translation>Importing %1 (%2 of %3 files)...</translation>
    </message>
    <message>
        <source>Import stopped in %1 after %2 of its %3 results; %4 more files not read. Importing the folder again adds the rest.</source>
        <translation>Import stopped in %1 after %2 of its %3 results; %4 more files not read. Importing the folder again adds the rest.</translation>
    </message>
    <message>
        <source>Import stopped before its last %1 files. Importing the folder again adds the rest.</source>
        <translation>Import stopped before its last %1 files. Importing the folder again adds the rest.</translation>
    </message>
    <message>
        <source>Withdrawn %1</source>
        <translation>Withdrawn %1</translation>
    </message>
    <message>
        <source> by %1</source>
        <translation> by %1</translation>
    </message>
    <message>
        <source>Show withdrawn</source>
        <translation>Show withdrawn</translation>
    </message>
    <message>
        <source>Also the results taken back with &quot;Delete Item&quot;, struck through; they never count in statistics or protocols</source>
        <translation>Also the results taken back with &quot;Delete Item&quot;, struck through; they never count in statistics or protocols</translation>
    </message>
    <message>
        <source>withdrawn in the history</source>
        <translation>withdrawn in the history</translation>
    </message>
    <message>
        <source>the history holds no such result (it may still be waiting): nothing withdrawn there</source>
        <translation>the history holds no such result (it may still be waiting): nothing withdrawn there</translation>
    </message>
    <message>
        <source>not withdrawn in the history: %1</source>
        <translation>not withdrawn in the history: %1</translation>
    </message>
    <message>
        <source>the withdrawal is taken back in the history</source>
        <translation>the withdrawal is taken back in the history</translation>
    </message>
    <message>
        <source>the withdrawal is not taken back in the history: %1</source>
        <translation>the withdrawal is not taken back in the history: %1</translation>
    </message>
    <message numerus="yes">
        <source>%n field(s) amended in the history</source>
        <translation>
            <numerusform>%n field(s) amended in the history</numerusform>
            <numerusform>%n field(s) amended in the history</numerusform>
        </translation>
    </message>
    <message>
        <source>not amended in the history: %1</source>
        <translation>not amended in the history: %1</translation>
    </message>
    <message>
        <source>Amend...</source>
        <translation>Amend...</translation>
    </message>
    <message>
        <source>Amend the place, product, sample, operator or note of the selected result, with a reason; the history keeps what it was recorded with</source>
        <translation>Amend the place, product, sample, operator or note of the selected result, with a reason; the history keeps what it was recorded with</translation>
    </message>
    <message>
        <source>Withdraw...</source>
        <translation>Withdraw...</translation>
    </message>
    <message>
        <source>Withdraw the selected result: it stays in the history, struck through, and no longer counts</source>
        <translation>Withdraw the selected result: it stays in the history, struck through, and no longer counts</translation>
    </message>
    <message>
        <source>Take back</source>
        <translation>Take back</translation>
    </message>
    <message>
        <source>Take the withdrawal of the selected result back</source>
        <translation>Take the withdrawal of the selected result back</translation>
    </message>
    <message>
        <source>Withdraw</source>
        <translation>Withdraw</translation>
    </message>
    <message>
        <source>Withdraw the result of %1 (%2, %3)? The history keeps it, struck through; it no longer counts in statistics or protocols.</source>
        <translation>Withdraw the result of %1 (%2, %3)? The history keeps it, struck through; it no longer counts in statistics or protocols.</translation>
    </message>
</context>
<context>
    <name>vantrel::LiveChart</name>
    <message>
        <source>The last results of this mode</source>
        <translation>The last results of this mode</translation>
    </message>
    <message>
        <source>T°C</source>
        <translation>T°C</translation>
    </message>
</context>
<context>
    <name>vantrel::TransferTexts</name>
    <message>
        <source>%1 rows of %2 values</source>
        <translation>%1 rows of %2 values</translation>
    </message>
    <message>
        <source>enabled</source>
        <translation>enabled</translation>
    </message>
    <message>
        <source>disabled</source>
        <translation>disabled</translation>
    </message>
    <message>
        <source>No. %1, %2, mode %3, T %4, par1 %5, par2 %6</source>
        <translation>No. %1, %2, mode %3, T %4, par1 %5, par2 %6</translation>
    </message>
    <message>
        <source>(none)</source>
        <translation>(none)</translation>
    </message>
    <message>
        <source>(empty)</source>
        <translation>(empty)</translation>
    </message>
    <message>
        <source>table %1: %2 -&gt; %3 rows</source>
        <translation>table %1: %2 -&gt; %3 rows</translation>
    </message>
    <message>
        <source>No row differs.</source>
        <translation>No row differs.</translation>
    </message>
    <message>
        <source>1 row differs in 1 table (%1)</source>
        <translation>1 row differs in 1 table (%1)</translation>
    </message>
    <message>
        <source>%1 rows differ in 1 table (%2)</source>
        <translation>%1 rows differ in 1 table (%2)</translation>
    </message>
    <message>
        <source>%1 rows differ in %2 tables (%3)</source>
        <translation>%1 rows differ in %2 tables (%3)</translation>
    </message>
    <message>
        <source>table %1, row %2: %3 -&gt; %4</source>
        <translation>table %1, row %2: %3 -&gt; %4</translation>
    </message>
</context>
<context>
    <name>vantrel::ui::CorrectionLogModel</name>
    <message>
        <source>Time</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>Instrument</source>
        <translation>Instrument</translation>
    </message>
    <message>
        <source>Mode</source>
        <translation>Mode</translation>
    </message>
    <message>
        <source>Action</source>
        <translation>Action</translation>
    </message>
    <message>
        <source>Before 1</source>
        <translation>Before 1</translation>
    </message>
    <message>
        <source>Before 2</source>
        <translation>Before 2</translation>
    </message>
    <message>
        <source>After 1</source>
        <translation>After 1</translation>
    </message>
    <message>
        <source>After 2</source>
        <translation>After 2</translation>
    </message>
    <message>
        <source>Operator</source>
        <translation>Operator</translation>
    </message>
</context>
<context>
    <name>vantrel::ui::KeptProtocolsView</name>
    <message>
        <source>Number</source>
        <translation>Number</translation>
    </message>
    <message>
        <source>Sample</source>
        <translation>Sample</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>Made at</source>
        <translation>Made at</translation>
    </message>
    <message>
        <source>Made by</source>
        <translation>Made by</translation>
    </message>
    <message>
        <source>File</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Every protocol made is kept here and can be made again as it was.</source>
        <translation>Every protocol made is kept here and can be made again as it was.</translation>
    </message>
    <message>
        <source>Make again...</source>
        <translation>Make again...</translation>
    </message>
    <message>
        <source>Write the selected protocol again, the same file as it was made</source>
        <translation>Write the selected protocol again, the same file as it was made</translation>
    </message>
    <message>
        <source>The kept protocols cannot be read: %1</source>
        <translation>The kept protocols cannot be read: %1</translation>
    </message>
    <message>
        <source>The record of protocol %1 in the history is damaged: %2</source>
        <translation>The record of protocol %1 in the history is damaged: %2</translation>
    </message>
    <message>
        <source>Protocol %1 is written to %2, but it is not the same file as it was made: this computer&apos;s fonts or Qt are not those it was made with.</source>
        <translation>Protocol %1 is written to %2, but it is not the same file as it was made: this computer&apos;s fonts or Qt are not those it was made with.</translation>
    </message>
    <message>
        <source>Protocol %1 made again into %2, the same file as it was made on %3</source>
        <translation>Protocol %1 made again into %2, the same file as it was made on %3</translation>
    </message>
    <message>
        <source>Make the protocol again</source>
        <translation>Make the protocol again</translation>
    </message>
    <message>
        <source>PDF (*.pdf)</source>
        <translation>PDF (*.pdf)</translation>
    </message>
    <message>
        <source>Protocol</source>
        <translation>Protocol</translation>
    </message>
</context>
<context>
    <name>vantrel::ui::Protocol</name>
    <message>
        <source>Select the results of one sample first.</source>
        <translation>Select the results of one sample first.</translation>
    </message>
    <message>
        <source>A selected result has no sample id.</source>
        <translation>A selected result has no sample id.</translation>
    </message>
    <message>
        <source>The selected results belong to more than one sample.</source>
        <translation>The selected results belong to more than one sample.</translation>
    </message>
    <message>
        <source>There is no result to put into a protocol.</source>
        <translation>There is no result to put into a protocol.</translation>
    </message>
    <message>
        <source>The sample holds results of more than one product: %1. A protocol covers one product.</source>
        <translation>The sample holds results of more than one product: %1. A protocol covers one product.</translation>
    </message>
</context>
<context>
    <name>vantrel::ui::VerdictLabel</name>
    <message>
        <source>PASS</source>
        <translation>PASS</translation>
    </message>
    <message>
        <source>BORDERLINE</source>
        <translation>BORDERLINE</translation>
    </message>
    <message>
        <source>FAIL</source>
        <translation>FAIL</translation>
    </message>
    <message>
        <source>NOT JUDGED</source>
        <translation>NOT JUDGED</translation>
    </message>
    <message>
        <source>Verdict: %1</source>
        <translation>Verdict: %1</translation>
    </message>
</context>
<context>
    <name>ModeNames</name>
    <message>
        <source>Octane</source>
        <translation>Octane</translation>
    </message>
    <message>
        <source>Octane1</source>
        <translation>Octane1</translation>
    </message>
    <message>
        <source>Oct+Oct</source>
        <translation>Oct+Oct</translation>
    </message>
    <message>
        <source>Oct+Dope</source>
        <translation>Oct+Dope</translation>
    </message>
    <message>
        <source>Oct1+Dope</source>
        <translation>Oct1+Dope</translation>
    </message>
    <message>
        <source>Oct+%Addit</source>
        <translation>Oct+%Addit</translation>
    </message>
    <message>
        <source>Oct+BDTime</source>
        <translation>Oct+BDTime</translation>
    </message>
    <message>
        <source>Oct A80/Normal</source>
        <translation>Oct A80/Normal</translation>
    </message>
    <message>
        <source>Oct A91/Regular</source>
        <translation>Oct A91/Regular</translation>
    </message>
    <message>
        <source>Oct A95/Premium</source>
        <translation>Oct A95/Premium</translation>
    </message>
    <message>
        <source>Oct Super</source>
        <translation>Oct Super</translation>
    </message>
    <message>
        <source>Oct+Resist</source>
        <translation>Oct+Resist</translation>
    </message>
    <message>
        <source>Cetane</source>
        <translation>Cetane</translation>
    </message>
    <message>
        <source>Cet+Cet</source>
        <translation>Cet+Cet</translation>
    </message>
    <message>
        <source>% kerosene</source>
        <translation>% kerosene</translation>
    </message>
    <message>
        <source>Cet+Resist</source>
        <translation>Cet+Resist</translation>
    </message>
    <message>
        <source>MotorOil</source>
        <translation>MotorOil</translation>
    </message>
    <message>
        <source>Mot Mineral</source>
        <translation>Mot Mineral</translation>
    </message>
    <message>
        <source>Mot Syntetic</source>
        <translation>Mot Syntetic</translation>
    </message>
    <message>
        <source>Mot I-20</source>
        <translation>Mot I-20</translation>
    </message>
    <message>
        <source>MotorOil2</source>
        <translation>MotorOil2</translation>
    </message>
    <message>
        <source>Oil manufacturer</source>
        <translation>Oil manufacturer</translation>
    </message>
    <message>
        <source>TransOil</source>
        <translation>TransOil</translation>
    </message>
    <message>
        <source>Trans Sensor1</source>
        <translation>Trans Sensor1</translation>
    </message>
    <message>
        <source>Trans Sensor2</source>
        <translation>Trans Sensor2</translation>
    </message>
    <message>
        <source>Oil product</source>
        <translation>Oil product</translation>
    </message>
    <message>
        <source>Oil Sensor1 U</source>
        <translation>Oil Sensor1 U</translation>
    </message>
    <message>
        <source>Oil Sensor1 B</source>
        <translation>Oil Sensor1 B</translation>
    </message>
    <message>
        <source>Oil Sensor2</source>
        <translation>Oil Sensor2</translation>
    </message>
    <message>
        <source>Water Cut</source>
        <translation>Water Cut</translation>
    </message>
    <message>
        <source>Wat Sensor1 U</source>
        <translation>Wat Sensor1 U</translation>
    </message>
    <message>
        <source>Wat Sensor1 B</source>
        <translation>Wat Sensor1 B</translation>
    </message>
    <message>
        <source>Kerosene</source>
        <translation>Kerosene</translation>
    </message>
    <message>
        <source>Kerosene Sen1</source>
        <translation>Kerosene Sen1</translation>
    </message>
    <message>
        <source>Kerosene Sen2</source>
        <translation>Kerosene Sen2</translation>
    </message>
    <message>
        <source>Measure</source>
        <translation>Measure</translation>
    </message>
</context>
<context>
    <name>vantrel::Notifier</name>
    <message>
        <source>Reason (optional):</source>
        <translation>Reason (optional):</translation>
    </message>
</context>
<context>
    <name>vantrel::ui::AmendDialog</name>
    <message>
        <source>Place</source>
        <translation>Place</translation>
    </message>
    <message>
        <source>Product</source>
        <translation>Product</translation>
    </message>
    <message>
        <source>Sample</source>
        <translation>Sample</translation>
    </message>
    <message>
        <source>Operator</source>
        <translation>Operator</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; → &quot;%3&quot;, %4</source>
        <translation>%1: &quot;%2&quot; → &quot;%3&quot;, %4</translation>
    </message>
    <message>
        <source>Amend the result</source>
        <translation>Amend the result</translation>
    </message>
    <message>
        <source>The result of %1 (%2). The history keeps what it was recorded with and every amendment beside it; the measured values cannot be amended.</source>
        <translation>The result of %1 (%2). The history keeps what it was recorded with and every amendment beside it; the measured values cannot be amended.</translation>
    </message>
    <message>
        <source>Measured</source>
        <translation>Measured</translation>
    </message>
    <message>
        <source>required</source>
        <translation>required</translation>
    </message>
    <message>
        <source>Reason</source>
        <translation>Reason</translation>
    </message>
    <message>
        <source>Amend</source>
        <translation>Amend</translation>
    </message>
</context>
</TS>
