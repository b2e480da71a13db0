export default {
  hardware: 'Aparatinė įranga',
  software: 'Programinė įranga',
  uptime: 'Veikimo laikas',
  wan: 'WAN',
  public: 'Viešasis',
  staleSeconds: 'Nėra atsakymo {{seconds}} s',
  staleMinutes: 'Nėra atsakymo {{minutes}} min.',
};
