export default {
  hardware: 'Vélbúnaður',
  software: 'Hugbúnaður',
  uptime: 'Uppitími',
  wan: 'WAN',
  public: 'Opinber',
  staleSeconds: 'Ekkert svar í {{seconds}} sek.',
  staleMinutes: 'Ekkert svar í {{minutes}} mín.',
};
