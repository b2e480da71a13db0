export default {
  hardware: 'Aparatūra',
  software: 'Programmatūra',
  uptime: 'Darbības laiks',
  wan: 'WAN',
  public: 'Publiskā',
  staleSeconds: 'Nav atbildes {{seconds}} s',
  staleMinutes: 'Nav atbildes {{minutes}} min',
};
