export default {
  hardware: 'Vélbúnaður',
  software: 'Hugbúnaður',
  uptime: 'Uppitími',
  wan: 'WAN',
  public: 'Opinber',
};
